// An example host: sorts a vector and a table, then saves and reloads a SortX.
#include <orvalisx/orvalisx.hpp>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

using namespace orvalisx;

int main() {
  //! [SortX]
  SortX sorter;
  sorter.InitNew();  // new-instance event: SortOrder = 0

  std::vector<Double> values{3.5, -1.0, NAN, 2.25, 0.0, -7.5, 2.25};
  auto print = [](const char* label, const std::vector<Double>& v) {
    std::cout << label;
    for (Double x : v) std::cout << ' ' << x;
    std::cout << '\n';
  };
  print("input:          ", values);
  sorter.VectorSort_Double(std::span(values), static_cast<Long>(values.size()));  // NaN keeps its place
  //! [SortX]
  print("ascending:      ", values);

  // Descending order, saved with the host's document and loaded into a new instance.
  sorter.SortOrder(1);
  //! [StandaloneContainer]
  StandaloneContainer document;
  SortX saved(document);
  saved.SortOrder(sorter.SortOrder());
  saved.WriteProperties();           // save event: "SortOrder" into the document's bag
  std::stringstream file;
  document.properties().save(file);  // one "name<TAB>type<TAB>value" line per property
  //! [StandaloneContainer]
  std::cout << "saved document:  " << file.str();

  StandaloneContainer reopened;
  reopened.properties().load(file);
  SortX loaded(reopened);
  loaded.ReadProperties();
  std::cout << "reloaded SortOrder = " << loaded.SortOrder() << '\n';
  loaded.VectorSort_Double(std::span(values), static_cast<Long>(values.size()));
  print("descending:     ", values);

  // A table of (id, score) rows, row-major as a C host holds it, sorted by score.
  loaded.is_c_code(True);
  std::vector<Long> table{1, 70, 2, 95, 3, 70, 4, 88};
  loaded.ColumnSort_Long(std::span(table), 4, 2, 1);
  std::cout << "rows by score, descending:";
  for (std::size_t r = 0; r < 4; ++r) std::cout << " (" << table[2 * r] << ", " << table[2 * r + 1] << ')';
  std::cout << '\n';
  return 0;
}
