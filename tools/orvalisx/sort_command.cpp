// orvalisx sort: sorts a vector, or the rows of a table by one column, with SortX.
#include <CLI/CLI.hpp>

#include <limits>
#include <memory>
#include <span>

#include "call_display.hpp"
#include "command_line.hpp"
#include "number_columns.hpp"
#include "orvalisx/sortx.hpp"
#include "output.hpp"
#include "progress.hpp"

namespace orvalisx::cli {
namespace {

struct SortOptions {
  std::string file = "-";
  bool descending = false;
  std::size_t column = 1;
  bool column_given = false;
  std::string type_name = "double";
  InputLayout layout;
  OutputOptions output;
};

Long sort_vector(SortX& sorter, std::vector<Double>& v) {
  return sorter.VectorSort_Double(std::span(v), static_cast<Long>(v.size())).to_long();
}
Long sort_vector(SortX& sorter, std::vector<Single>& v) {
  return sorter.VectorSort_Single(std::span(v), static_cast<Long>(v.size())).to_long();
}
Long sort_vector(SortX& sorter, std::vector<Long>& v) {
  return sorter.VectorSort_Long(std::span(v), static_cast<Long>(v.size())).to_long();
}
Long sort_vector(SortX& sorter, std::vector<Integer>& v) {
  return sorter.VectorSort_Integer(std::span(v), static_cast<Long>(v.size())).to_long();
}

template <class T>
Long sort_rows(SortX& sorter, Table<T>& table, Long key) {
  auto rows = static_cast<Long>(table.rows);
  auto columns = static_cast<Long>(table.columns);
  std::span data(table.values);
  if constexpr (std::is_same_v<T, Double>) return sorter.ColumnSort_Double(data, rows, columns, key);
  if constexpr (std::is_same_v<T, Single>) return sorter.ColumnSort_Single(data, rows, columns, key);
  if constexpr (std::is_same_v<T, Long>) return sorter.ColumnSort_Long(data, rows, columns, key);
  if constexpr (std::is_same_v<T, Integer>) return sorter.ColumnSort_Integer(data, rows, columns, key);
}

template <class T>
void sort_input(const SortOptions& options, Streams& streams) {
  Input input(options.file, streams.in);
  Progress progress(streams, "reading " + input.name(), input.size(), true);
  Table<T> table = read_table<T>(input.stream(), input.name(), {}, options.layout, &progress);
  if (table.rows > 0 && options.column > table.columns) {
    throw InputError("--column " + std::to_string(options.column) + ": " + input.name() + " has " +
                     std::to_string(table.columns) + " column" + (table.columns == 1 ? "" : "s"));
  }
  if (table.values.size() > static_cast<std::size_t>(std::numeric_limits<Long>::max())) {
    throw InputError(input.name() + " holds more numbers than one sort takes");
  }
  SortX sorter;
  sorter.InitNew();
  sorter.SortOrder(options.descending ? 1 : 0);
  sorter.is_c_code(True);
  // One column, or one line of numbers without a key column named, is a vector.
  bool vector = table.columns <= 1 || (table.rows == 1 && !options.column_given);
  auto key = static_cast<Long>(options.column - 1);
  auto sort_table = [&](Table<T>& values) {
    return vector ? sort_vector(sorter, values.values) : sort_rows(sorter, values, key);
  };
  // A vector sorts its numbers, a table its rows: the sample for the time estimate is of those.
  std::size_t width = vector ? 1 : table.columns;
  std::uint64_t count = table.values.size() / width;
  Long status = run_with_display(
      progress, "sorting " + std::to_string(count) + (vector ? " number" : " row") + (count == 1 ? "" : "s"), count, width,
      [&](std::size_t sample) {
        return [&, part = Table<T>{evenly_spaced(table.values, width, sample), sample, width, {}}]() mutable {
          sort_table(part);
        };
      },
      [&] { return sort_table(table); });
  if (status != 1) throw ComponentFailure("sort failed (SortX returned " + std::to_string(status) + ")", status);

  // The whole table is formatted before anything is written.
  TableWriter writer(streams, options.output, table.names, false);
  std::vector<Cell> row;
  for (std::size_t r = 0; r < table.rows; ++r) {
    row.clear();
    for (std::size_t c = 0; c < table.columns; ++c) row.emplace_back(table.at(r, c));
    writer.row(row);
  }
  writer.finish();
}

}  // namespace

void add_sort_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<SortOptions>();
  CLI::App* sort = app.add_subcommand(
      "sort", "Sort a vector (one number per line, or one line of numbers) or the rows of a table by one of its columns.");
  sort->add_option("file", options->file, "Input file; '-' or none for standard input");
  sort->add_flag("--desc", options->descending, "Sort in descending order");
  CLI::Option* column =
      sort->add_option("--column,-k", options->column, "The key column of a table, counted from 1 (default 1)")
          ->check(CLI::Range(std::size_t{1}, std::size_t{std::numeric_limits<Long>::max()}));
  sort->add_option("--type", options->type_name, "Element type: double (default), single, long or integer")
      ->check(CLI::IsMember({"double", "single", "long", "integer"}));
  add_layout_options(*sort, options->layout, options->output);
  add_output_options(*sort, options->output);
  sort->footer("Prints the sorted numbers in the layout they came in; --json prints {\"rows\": [...]}.");
  sort->callback([options, column, &streams] {
    options->column_given = column->count() > 0;
    if (options->type_name == "single") return sort_input<Single>(*options, streams);
    if (options->type_name == "long") return sort_input<Long>(*options, streams);
    if (options->type_name == "integer") return sort_input<Integer>(*options, streams);
    sort_input<Double>(*options, streams);
  });
}

}  // namespace orvalisx::cli
