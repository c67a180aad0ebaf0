// Reading numeric columns: blanks or commas between numbers, '#' comments, exact error places.
#ifndef ORVALISX_TOOLS_ORVALISX_NUMBER_COLUMNS_HPP_
#define ORVALISX_TOOLS_ORVALISX_NUMBER_COLUMNS_HPP_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace orvalisx::cli {

/// Parses one number of type T (double, float, int32_t or int16_t) from the
/// whole of text; returns false when text is not such a number or out of its range.
template <class T>
bool parse_number(std::string_view text, T& value);

/// Reads a stream one line of numbers at a time. Blank lines and comments
/// are skipped; a token that is not a number raises InputError naming the
/// input, the line and the column (the field's position, counted from 1).
template <class T>
class RowReader {
 public:
  RowReader(std::istream& stream, std::string name) : stream_(stream), name_(std::move(name)) {}
  /// Fills row with the next line's numbers; false at the end of the input.
  bool next(std::vector<T>& row);
  std::size_t line() const { return line_; }
  const std::string& name() const { return name_; }
  /// An InputError naming this input and the current line.
  [[noreturn]] void fail(const std::string& what) const;

 private:
  std::istream& stream_;
  std::string name_;
  std::string text_;
  std::size_t line_ = 0;
};

/// A whole input of equally long rows, row-major.
template <class T>
struct Table {
  std::vector<T> values;
  std::size_t rows = 0;
  std::size_t columns = 0;
  T at(std::size_t row, std::size_t column) const { return values[row * columns + column]; }
};

/// Reads every row; rows of another width than the first raise InputError.
/// When allowed_columns is not empty, the width must be one of them.
template <class T>
Table<T> read_table(std::istream& stream, const std::string& name,
                    const std::vector<std::size_t>& allowed_columns = {});

/// The shortest text that reads back as the same value, or, after
/// set_significant_digits(n) with n > 0, the value rounded to n digits.
std::string format_number(double value);
std::string format_number(float value);
std::string format_number(std::int32_t value);
std::string format_number(std::int16_t value);
/// Sets the digits of format_number for reals (0: shortest exact); returns the previous setting.
int set_significant_digits(int digits);

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_NUMBER_COLUMNS_HPP_
