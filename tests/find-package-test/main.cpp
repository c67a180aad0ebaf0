// Sorts a vector through the installed library; exits non-zero when the result is wrong.
#include <orvalisx/orvalisx.hpp>

#include <array>
#include <cstdio>

int main() {
  orvalisx::SortX sorter;
  sorter.InitNew();
  std::array<orvalisx::Long, 3> values{3, 1, 2};
  orvalisx::Variant result = sorter.VectorSort_Long(std::span(values), 3);
  bool ok = result.to_integer() == 1 && values == std::array<orvalisx::Long, 3>{1, 2, 3};
  std::printf("installed package: %s\n", ok ? "ok" : "WRONG");
  return ok ? 0 : 1;
}
