// Reading numeric columns: blanks or commas between numbers, '#' comments, exact error places.
#ifndef ORVALISX_TOOLS_ORVALISX_NUMBER_COLUMNS_HPP_
#define ORVALISX_TOOLS_ORVALISX_NUMBER_COLUMNS_HPP_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "fields.hpp"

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

/// A column named on the command line: by number from 1, or by the name the header gives it.
struct ColumnChoice {
  ColumnChoice(std::size_t number) : number(number) {}  // NOLINT: a number is a choice
  explicit ColumnChoice(std::string name) : name(std::move(name)) {}
  std::size_t number = 0;  // 0: by name
  std::string name;
};

/// Reads a column choice: a number from 1, or else a name (text that is not a number).
/// Returns false for a number below 1 or for nothing at all.
bool parse_column_choice(std::string_view text, ColumnChoice& choice);

/// How the rows of an input are read: lines skipped first (--skip), a line of
/// column names (--header), and the columns used (--columns; empty: every
/// column). Columns not used are not read as numbers.
struct InputLayout {
  std::size_t skip = 0;
  bool header = false;
  std::vector<ColumnChoice> columns;
};

/// Adds --skip and --header (which also prints a header line, see TableWriter) to a subcommand.
void add_layout_options(CLI::App& command, InputLayout& layout, OutputOptions& output);
/// Adds --columns: between min_count and max_count columns, each a number from 1 or a header name.
void add_columns_option(CLI::App& command, InputLayout& layout, std::size_t min_count, std::size_t max_count,
                        const std::string& meaning);

/// The UTF-8 byte-order mark, which a reader skips at the start of an input.
inline constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

/// "1 column", "2 columns": a count and its noun.
std::string count_of(std::size_t count, const std::string& noun);

/// Reads a stream one line of fields at a time. Blank lines and comments are
/// skipped; a UTF-8 byte-order mark at the start is ignored. Fields are
/// separated by blanks or by one comma, or by commas only when the first line
/// read has a comma (see fields.hpp); a quoted field may hold either. Every
/// line must have as many fields as the first one (and as the header names).
/// Errors are InputErrors naming the input, the line and the column (the
/// field's position, counted from 1).
class FieldReader {
 public:
  FieldReader(std::istream& stream, std::string name, InputLayout layout = {}, Progress* progress = nullptr);
  ~FieldReader();
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  /// Reads the next row; false at the end of the input. Then check_width()
  /// refuses a row of another width than the first (after the caller has
  /// read the fields it uses, whose errors come first).
  bool next();
  void check_width();
  /// The current row's fields, all of them, as written (quotes kept).
  const std::vector<std::string_view>& fields() const { return fields_; }
  /// The current line as read, without its line end (and without the byte-order mark).
  std::string_view text() const { return text_; }
  /// Whether the current line ended with a line feed (the last line may not).
  bool line_ended() const { return line_ended_; }
  /// Whether the input started with a UTF-8 byte-order mark.
  bool byte_order_mark() const { return byte_order_mark_; }
  /// How the fields are separated (known from the first line read).
  Separation separation() const { return separation_; }
  /// The used columns (1-based): those --columns names, or every column of the row.
  const std::vector<std::size_t>& used_columns() const;
  /// The names of the used columns from the header line; empty without --header.
  const std::vector<std::string>& names();
  /// The header line as read; empty without --header.
  const std::string& header_text();
  /// The column numbers (from 1) of choices, names looked up in the header; option names them in messages.
  std::vector<std::size_t> resolve(const std::vector<ColumnChoice>& choices, const std::string& option);
  /// The current field's text as a number of type T, or an InputError naming its place.
  template <class T>
  T number(std::size_t column) const;

  std::size_t line() const { return line_; }
  const std::string& name() const { return name_; }
  /// An InputError naming this input and the current line.
  [[noreturn]] void fail(const std::string& what) const;
  /// An InputError naming this input, the current line and a column.
  [[noreturn]] void fail_at(std::size_t column, const std::string& what) const;

 private:
  bool next_line();
  void read_header();
  void split(std::string_view text);

  std::istream& stream_;
  std::ios_base::iostate saved_exceptions_;
  std::string name_;
  InputLayout layout_;
  Progress* progress_;
  std::string text_;
  bool line_ended_ = true;
  bool byte_order_mark_ = false;
  std::size_t line_ = 0;
  std::size_t width_ = 0;
  bool header_read_ = false;
  bool separation_known_ = false;
  Separation separation_ = Separation::kBlanksOrComma;
  std::vector<std::string_view> fields_;  // of the current line, kept to spare an allocation per line
  std::string header_text_;
  std::vector<std::string> all_names_;
  std::vector<std::string> names_;
  std::vector<std::size_t> columns_;  // --columns resolved; empty: every column
  mutable std::vector<std::size_t> every_column_;
};

/// Reads a stream one line of numbers at a time (FieldReader's lines), the used columns of each.
template <class T>
class RowReader {
 public:
  RowReader(std::istream& stream, std::string name, InputLayout layout = {}, Progress* progress = nullptr)
      : fields_(stream, std::move(name), std::move(layout), progress) {}
  /// Fills row with the next line's numbers (the used columns); false at the end of the input.
  bool next(std::vector<T>& row);
  /// The names of the used columns from the header line; empty without --header.
  const std::vector<std::string>& names() { return fields_.names(); }
  std::size_t line() const { return fields_.line(); }
  const std::string& name() const { return fields_.name(); }
  /// An InputError naming this input and the current line.
  [[noreturn]] void fail(const std::string& what) const { fields_.fail(what); }

 private:
  FieldReader fields_;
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

/// How format_number writes reals: digits > 0 rounds to that many significant
/// digits (--digits), decimals >= 0 writes that many after the point
/// (--decimals); neither: the shortest text that reads back as the same value.
struct RealFormat {
  int digits = 0;
  int decimals = -1;
};
/// The most decimals --decimals takes.
inline constexpr int kMaxDecimals = 20;

/// A number as text, reals as set_real_format says.
std::string format_number(double value);
std::string format_number(float value);
std::string format_number(std::int32_t value);
std::string format_number(std::int16_t value);
/// Sets how format_number writes reals; returns the previous setting.
RealFormat set_real_format(RealFormat format);

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_NUMBER_COLUMNS_HPP_
