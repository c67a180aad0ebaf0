// Reading numeric columns: blanks or commas between numbers, '#' comments, exact error places.
#ifndef ORVALISX_TOOLS_ORVALISX_NUMBER_COLUMNS_HPP_
#define ORVALISX_TOOLS_ORVALISX_NUMBER_COLUMNS_HPP_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace orvalisx::cli {

class Progress;
struct OutputOptions;

/// What read_number found.
enum class NumberParse { kNumber, kNotANumber, kOutOfRange };

/// Parses one number of type T (double, float, int32_t or int16_t) from the whole of text.
template <class T>
NumberParse read_number(std::string_view text, T& value);
/// The same, true for a number (false when it is not one, or out of the range of T).
template <class T>
bool parse_number(std::string_view text, T& value) {
  return read_number(text, value) == NumberParse::kNumber;
}

/// The message for a token that read_number refused: "'1e999' is out of the range of a double".
template <class T>
std::string number_error(std::string_view token, NumberParse problem);

/// How the rows of an input are read: lines skipped first (--skip), a line of
/// column names (--header), and the columns used (--columns, counted from 1;
/// empty: every column). Columns not used are not read as numbers.
struct InputLayout {
  std::size_t skip = 0;
  bool header = false;
  std::vector<std::size_t> columns;
};

/// Adds --skip and --header (which also prints a header line, see TableWriter) to a subcommand.
void add_layout_options(CLI::App& command, InputLayout& layout, OutputOptions& output);
/// Adds --columns: between min_count and max_count column numbers, each from 1.
void add_columns_option(CLI::App& command, InputLayout& layout, std::size_t min_count, std::size_t max_count,
                        const std::string& meaning);

/// Reads a stream one line of numbers at a time. Blank lines and comments are
/// skipped; a UTF-8 byte-order mark at the start is ignored. Fields are
/// separated by blanks or by one comma; a field that is not a number, or an
/// empty one, raises InputError naming the input, the line and the column
/// (the field's position, counted from 1). Every line must have as many fields
/// as the first one.
template <class T>
class RowReader {
 public:
  RowReader(std::istream& stream, std::string name, InputLayout layout = {}, Progress* progress = nullptr);
  /// Fills row with the next line's numbers (the used columns); false at the end of the input.
  bool next(std::vector<T>& row);
  /// The names of the used columns from the header line; empty without --header.
  const std::vector<std::string>& names();
  std::size_t line() const { return line_; }
  const std::string& name() const { return name_; }
  /// An InputError naming this input and the current line.
  [[noreturn]] void fail(const std::string& what) const;

 private:
  bool next_line();
  void read_header();
  void split_fields(std::string_view text, std::vector<std::string_view>& fields);

  std::istream& stream_;
  std::string name_;
  InputLayout layout_;
  Progress* progress_;
  std::string text_;
  std::size_t line_ = 0;
  std::size_t width_ = 0;
  bool header_read_ = false;
  std::vector<std::string_view> fields_;  // of the current line, kept to spare an allocation per line
  std::vector<std::string> all_names_;
  std::vector<std::string> names_;
};

/// A whole input of equally long rows, row-major.
template <class T>
struct Table {
  std::vector<T> values;
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<std::string> names;  // from the header line, if any
  T at(std::size_t row, std::size_t column) const { return values[row * columns + column]; }
};

/// Reads every row. When allowed_columns is not empty, the width must be one of them.
template <class T>
Table<T> read_table(std::istream& stream, const std::string& name,
                    const std::vector<std::size_t>& allowed_columns = {}, const InputLayout& layout = {},
                    Progress* progress = nullptr);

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
