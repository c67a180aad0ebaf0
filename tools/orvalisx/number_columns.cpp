// Reading numeric columns and writing numbers back as text.
#include "number_columns.hpp"

#include <charconv>
#include <system_error>
#include <type_traits>
#include <utility>

#include "command_line.hpp"

namespace orvalisx::cli {

template <class T>
bool parse_number(std::string_view text, T& value) {
  // from_chars takes no leading plus sign; a number written with one is still a number.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

template bool parse_number<double>(std::string_view, double&);
template bool parse_number<float>(std::string_view, float&);
template bool parse_number<std::int32_t>(std::string_view, std::int32_t&);
template bool parse_number<std::int16_t>(std::string_view, std::int16_t&);

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\f' || c == '\v'; }

template <class T>
const char* type_name() {
  if constexpr (std::is_same_v<T, double>) return "a number";
  if constexpr (std::is_same_v<T, float>) return "a single-precision number";
  if constexpr (std::is_same_v<T, std::int32_t>) return "a long integer (-2147483648 to 2147483647)";
  if constexpr (std::is_same_v<T, std::int16_t>) return "an integer (-32768 to 32767)";
}

}  // namespace

template <class T>
void RowReader<T>::fail(const std::string& what) const {
  throw InputError(name_ + ", line " + std::to_string(line_) + ": " + what);
}

template <class T>
bool RowReader<T>::next(std::vector<T>& row) {
  row.clear();
  while (row.empty()) {
    if (!std::getline(stream_, text_)) return false;
    ++line_;
    std::string_view rest(text_);
    rest = rest.substr(0, rest.find('#'));
    std::size_t column = 0;
    while (!rest.empty()) {
      std::size_t start = 0;
      while (start < rest.size() && is_separator(rest[start])) ++start;
      rest.remove_prefix(start);
      if (rest.empty()) break;
      std::size_t length = 0;
      while (length < rest.size() && !is_separator(rest[length])) ++length;
      std::string_view token = rest.substr(0, length);
      rest.remove_prefix(length);
      ++column;
      T value{};
      if (!parse_number(token, value)) {
        throw InputError(name_ + ", line " + std::to_string(line_) + ", column " + std::to_string(column) + ": '" +
                         std::string(token) + "' is not " + type_name<T>());
      }
      row.push_back(value);
    }
  }
  return true;
}

template class RowReader<double>;
template class RowReader<float>;
template class RowReader<std::int32_t>;
template class RowReader<std::int16_t>;

template <class T>
Table<T> read_table(std::istream& stream, const std::string& name, const std::vector<std::size_t>& allowed_columns) {
  RowReader<T> reader(stream, name);
  Table<T> table;
  std::vector<T> row;
  while (reader.next(row)) {
    if (table.rows == 0) {
      table.columns = row.size();
      if (!allowed_columns.empty()) {
        bool allowed = false;
        std::string choices;
        for (std::size_t count : allowed_columns) {
          allowed = allowed || count == row.size();
          choices += (choices.empty() ? "" : " or ") + std::to_string(count);
        }
        if (!allowed) {
          reader.fail(std::to_string(row.size()) + " columns where " + choices + " are expected");
        }
      }
    } else if (row.size() != table.columns) {
      reader.fail(std::to_string(row.size()) + " columns where the first row has " + std::to_string(table.columns));
    }
    table.values.insert(table.values.end(), row.begin(), row.end());
    ++table.rows;
  }
  if (stream.bad()) throw InputError("cannot read " + name);
  return table;
}

template Table<double> read_table<double>(std::istream&, const std::string&, const std::vector<std::size_t>&);
template Table<float> read_table<float>(std::istream&, const std::string&, const std::vector<std::size_t>&);
template Table<std::int32_t> read_table<std::int32_t>(std::istream&, const std::string&,
                                                      const std::vector<std::size_t>&);
template Table<std::int16_t> read_table<std::int16_t>(std::istream&, const std::string&,
                                                      const std::vector<std::size_t>&);

namespace {

int significant_digits = 0;

template <class T>
std::string number_text(T value) {
  char text[128];
  std::to_chars_result done;
  if constexpr (std::is_floating_point_v<T>) {
    done = significant_digits > 0
               ? std::to_chars(text, text + sizeof text, value, std::chars_format::general, significant_digits)
               : std::to_chars(text, text + sizeof text, value);
  } else {
    done = std::to_chars(text, text + sizeof text, value);
  }
  return std::string(text, done.ec == std::errc() ? done.ptr : text);
}

}  // namespace

std::string format_number(double value) { return number_text(value); }
std::string format_number(float value) { return number_text(value); }
std::string format_number(std::int32_t value) { return number_text(value); }
std::string format_number(std::int16_t value) { return number_text(value); }

int set_significant_digits(int digits) { return std::exchange(significant_digits, digits); }

}  // namespace orvalisx::cli
