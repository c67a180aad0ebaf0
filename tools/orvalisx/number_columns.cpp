// Reading numeric columns and writing numbers back as text.
#include "number_columns.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

#include <CLI/CLI.hpp>

#include "command_line.hpp"
#include "output.hpp"
#include "progress.hpp"

namespace orvalisx::cli {

template <class T>
NumberParse read_number(std::string_view text, T& value) {
  // from_chars takes no leading plus sign; a number written with one is still a number.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (stop != end || text.empty()) return NumberParse::kNotANumber;
  if (error == std::errc::result_out_of_range) return NumberParse::kOutOfRange;
  return error == std::errc() ? NumberParse::kNumber : NumberParse::kNotANumber;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// What a number of type T is called in messages: when it does not parse, and when it is too large or too small.
template <class T>
std::pair<const char*, const char*> type_names() {
  if constexpr (std::is_same_v<T, double>) return {"a number", "a double"};
  if constexpr (std::is_same_v<T, float>) return {"a single-precision number", "a single"};
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return {"a long integer", "a long integer (-2147483648 to 2147483647)"};
  }
  if constexpr (std::is_same_v<T, std::int16_t>) return {"an integer", "an integer (-32768 to 32767)"};
}

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

}  // namespace

template <class T>
std::string number_error(std::string_view token, NumberParse problem) {
  auto [kind, range] = type_names<T>();
  return "'" + shown_token(token) + "' " +
         (problem == NumberParse::kOutOfRange ? std::string("is out of the range of ") + range
                                              : std::string("is not ") + kind);
}

#define ORVALISX_NUMBER_TYPE(T)                                            \
  template NumberParse read_number<T>(std::string_view, T&);               \
  template std::string number_error<T>(std::string_view, NumberParse);
ORVALISX_NUMBER_TYPE(double)
ORVALISX_NUMBER_TYPE(float)
ORVALISX_NUMBER_TYPE(std::int32_t)
ORVALISX_NUMBER_TYPE(std::int16_t)
#undef ORVALISX_NUMBER_TYPE

void add_layout_options(CLI::App& command, InputLayout& layout, OutputOptions& output) {
  command
      .add_option_function<std::int32_t>(
          "--skip", [&layout](std::int32_t lines) { layout.skip = static_cast<std::size_t>(lines); },
          "Skip the first N lines of the input")
      ->check(CLI::Range(0, std::numeric_limits<std::int32_t>::max()))
      ->type_name("N");
  command.add_flag_callback(
      "--header",
      [&layout, &output] {
        layout.header = true;
        output.header = true;
      },
      "The first line (after --skip) names the columns ('#' before it is ignored); the output gets a line "
      "of column names, and JSON uses them as keys");
}

void add_columns_option(CLI::App& command, InputLayout& layout, std::size_t min_count, std::size_t max_count,
                        const std::string& meaning) {
  std::string counts = min_count == max_count ? std::to_string(min_count)
                                              : std::to_string(min_count) + " to " + std::to_string(max_count);
  // One argument "2,3": a list option of the parser would also take the file name after it.
  command
      .add_option_function<std::string>(
          "--columns",
          [&layout, min_count, max_count, counts](const std::string& list) {
            std::vector<std::size_t> columns;
            std::size_t start = 0;
            while (start <= list.size()) {
              std::size_t comma = std::min(list.find(',', start), list.size());
              std::string_view item = std::string_view(list).substr(start, comma - start);
              std::int32_t column = 0;
              if (!parse_number(item, column) || column < 1) {
                throw CLI::ValidationError("--columns", "'" + shown_token(item) + "' is not a column number (1, 2, ...)");
              }
              columns.push_back(static_cast<std::size_t>(column));
              start = comma + 1;
            }
            if (columns.size() < min_count || columns.size() > max_count) {
              throw CLI::ValidationError("--columns", "give " + counts + " column numbers");
            }
            layout.columns = columns;
          },
          max_count == 1 ? "The input column to use, by number from 1: " + meaning
                         : "The input columns to use, by number from 1 (" + counts + " of them, e.g. 2,3): " + meaning)
      ->type_name("K,...");
}

template <class T>
RowReader<T>::RowReader(std::istream& stream, std::string name, InputLayout layout, Progress* progress)
    : stream_(stream), name_(std::move(name)), layout_(std::move(layout)), progress_(progress) {}

template <class T>
void RowReader<T>::fail(const std::string& what) const {
  throw InputError(name_ + ", line " + std::to_string(line_) + ": " + what);
}

template <class T>
bool RowReader<T>::next_line() {
  if (!std::getline(stream_, text_)) {
    if (stream_.bad()) throw InputError("cannot read " + name_);
    return false;
  }
  if (progress_ != nullptr) progress_->advance(text_.size() + 1);
  if (line_ == 0 && std::string_view(text_).starts_with(kByteOrderMark)) text_.erase(0, kByteOrderMark.size());
  ++line_;
  return true;
}

template <class T>
void RowReader<T>::split_fields(std::string_view rest, std::vector<std::string_view>& fields) {
  fields.clear();
  bool after_comma = false;
  while (true) {
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) {
      // A comma at the end of the line ends an empty field.
      if (after_comma) fields.emplace_back();
      return;
    }
    if (rest.front() == ',') {
      if (!after_comma && fields.empty()) fields.emplace_back();  // the line starts with an empty field
      if (after_comma) fields.emplace_back();                     // two commas around nothing
      after_comma = true;
      rest.remove_prefix(1);
      continue;
    }
    std::size_t length = 0;
    while (length < rest.size() && !is_blank(rest[length]) && rest[length] != ',') ++length;
    fields.push_back(rest.substr(0, length));
    rest.remove_prefix(length);
    after_comma = false;
  }
}

template <class T>
void RowReader<T>::read_header() {
  header_read_ = true;
  for (std::size_t skipped = 0; skipped < layout_.skip; ++skipped) {
    if (!next_line()) return;
  }
  if (!layout_.header) return;
  while (next_line()) {
    std::string_view names(text_);
    while (!names.empty() && (is_blank(names.front()) || names.front() == '#')) names.remove_prefix(1);
    if (names.empty()) continue;
    split_fields(names, fields_);
    for (std::string_view field : fields_) {
      if (field.empty()) fail("an empty column name in the header line");
      // JSON keys are the names: two alike would lose a column.
      if (std::find(all_names_.begin(), all_names_.end(), field) != all_names_.end()) {
        fail("the header names the column '" + shown_token(field) + "' twice");
      }
      all_names_.emplace_back(field);
    }
    break;
  }
}

template <class T>
const std::vector<std::string>& RowReader<T>::names() {
  if (!header_read_) read_header();
  if (names_.empty() && !all_names_.empty()) {
    if (layout_.columns.empty()) {
      names_ = all_names_;
    } else {
      for (std::size_t column : layout_.columns) {
        names_.push_back(column <= all_names_.size() ? all_names_[column - 1] : "column " + std::to_string(column));
      }
    }
  }
  return names_;
}

template <class T>
bool RowReader<T>::next(std::vector<T>& row) {
  if (!header_read_) read_header();
  row.clear();
  std::vector<std::string_view>& fields = fields_;
  fields.clear();
  while (fields.empty()) {
    if (!next_line()) return false;
    std::string_view text(text_);
    split_fields(text.substr(0, text.find('#')), fields);
  }
  auto read_field = [&](std::size_t column) {
    std::string_view token = fields[column - 1];
    std::string place = name_ + ", line " + std::to_string(line_) + ", column " + std::to_string(column) + ": ";
    if (token.empty()) throw InputError(place + "an empty field where a number is expected");
    T value{};
    NumberParse parsed = read_number(token, value);
    if (parsed != NumberParse::kNumber) throw InputError(place + number_error<T>(token, parsed));
    row.push_back(value);
  };
  if (layout_.columns.empty()) {
    for (std::size_t column = 1; column <= fields.size(); ++column) read_field(column);
  } else {
    for (std::size_t column : layout_.columns) {
      if (column > fields.size()) {
        fail("--columns names column " + std::to_string(column) + " of a line with " + std::to_string(fields.size()));
      }
      read_field(column);
    }
  }
  // A row of another width would shift values across columns.
  if (width_ == 0) {
    width_ = fields.size();
    if (layout_.header && all_names_.size() != width_) {
      fail("the header names " + std::to_string(all_names_.size()) + " columns where the first row has " +
           std::to_string(width_));
    }
  } else if (fields.size() != width_) {
    fail(std::to_string(fields.size()) + " columns where the first row has " + std::to_string(width_));
  }
  return true;
}

template class RowReader<double>;
template class RowReader<float>;
template class RowReader<std::int32_t>;
template class RowReader<std::int16_t>;

template <class T>
Table<T> read_table(std::istream& stream, const std::string& name, const std::vector<std::size_t>& allowed_columns,
                    const InputLayout& layout, Progress* progress) {
  RowReader<T> reader(stream, name, layout, progress);
  Table<T> table;
  table.names = reader.names();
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
    }
    table.values.insert(table.values.end(), row.begin(), row.end());
    ++table.rows;
  }
  table.names = reader.names();
  return table;
}

#define ORVALISX_TABLE_TYPE(T)                                                                                 \
  template Table<T> read_table<T>(std::istream&, const std::string&, const std::vector<std::size_t>&,         \
                                  const InputLayout&, Progress*);
ORVALISX_TABLE_TYPE(double)
ORVALISX_TABLE_TYPE(float)
ORVALISX_TABLE_TYPE(std::int32_t)
ORVALISX_TABLE_TYPE(std::int16_t)
#undef ORVALISX_TABLE_TYPE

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
