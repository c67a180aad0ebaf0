// Fuzzer: the orvalisx program's numeric-column reader, for each element type.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "number_columns.hpp"

namespace {

using namespace orvalisx::cli;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_number_columns: %s\n", what);
  std::abort();
}

/// Every value read writes back as text that reads as the same value.
template <class T>
void read(const std::string& text, const std::vector<std::size_t>& allowed) {
  std::istringstream in(text);
  Table<T> table;
  try {
    table = read_table<T>(in, "input", allowed);
  } catch (const InputError& error) {
    if (std::strncmp(error.what(), "input", 5) != 0) fail("a reading error does not name its input");
    return;
  }
  if (table.values.size() != table.rows * table.columns) fail("a table's size is not rows x columns");
  if (table.rows > 0 && table.columns == 0) fail("a row without numbers");
  for (T value : table.values) {
    T again{};
    if (!parse_number(format_number(value), again)) fail("a written number does not read back");
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(value) ? !std::isnan(again) : std::memcmp(&value, &again, sizeof(T)) != 0)
        fail("a written number reads back as another");
    } else if (again != value) {
      fail("a written integer reads back as another");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const std::vector<std::size_t> allowed = (bytes[0] & 4) != 0 ? std::vector<std::size_t>{1, 2} : std::vector<std::size_t>{};
  switch (bytes[0] & 3) {
    case 0: read<double>(text, allowed); break;
    case 1: read<float>(text, allowed); break;
    case 2: read<std::int32_t>(text, allowed); break;
    default: read<std::int16_t>(text, allowed); break;
  }
  return 0;
}
