// Reading numeric columns and writing numbers back as text.
#include "number_columns.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <type_traits>
#include <unordered_set>
#include <utility>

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

// "LOWEST to HIGHEST": the values of the whole-number type T.
template <class T>
std::string whole_range() {
  return std::to_string(std::numeric_limits<T>::min()) + " to " +
         std::to_string(std::numeric_limits<T>::max());
}

// What a number of type T is called in messages: when it does not parse, and when it is too large or too
// small.
template <class T>
std::pair<const char*, const char*> type_names() {
  if constexpr (std::is_same_v<T, double>) return {"a number", "a double"};
  if constexpr (std::is_same_v<T, float>) return {"a single-precision number", "a single"};
  if constexpr (std::is_same_v<T, std::int32_t>) {
    static const std::string range = "a long integer (" + whole_range<T>() + ")";
    return {"a long integer", range.c_str()};
  }
  if constexpr (std::is_same_v<T, std::int16_t>) {
    static const std::string range = "an integer (" + whole_range<T>() + ")";
    return {"an integer", range.c_str()};
  }
}

}  // namespace

template <class T>
std::string number_error(std::string_view token, NumberParse problem) {
  auto [kind, range] = type_names<T>();
  return "'" + shown_token(token) + "' " +
         (problem == NumberParse::kOutOfRange ? std::string("is out of the range of ") + range
                                              : std::string("is not ") + kind);
}

#define ORVALISX_NUMBER_TYPE(T)                              \
  template NumberParse read_number<T>(std::string_view, T&); \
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

bool parse_column_choice(std::string_view text, ColumnChoice& choice) {
  std::int32_t number = 0;
  NumberParse parsed = read_number(text, number);
  if (parsed == NumberParse::kNumber) {
    if (number < 1) return false;
    choice = ColumnChoice(static_cast<std::size_t>(number));
    return true;
  }
  // Digits beyond the range of a column number are no name either.
  if (parsed == NumberParse::kOutOfRange || text.empty()) return false;
  choice = ColumnChoice(std::string(text));
  return true;
}

std::string count_of(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void add_columns_option(CLI::App& command, InputLayout& layout, std::size_t min_count, std::size_t max_count,
                        const std::string& meaning) {
  std::string counts = min_count == max_count
                           ? std::to_string(min_count)
                           : std::to_string(min_count) + " to " + std::to_string(max_count);
  // One argument "2,3": a list option of the parser would also take the file name after it.
  command
      .add_option_function<std::string>(
          "--columns",
          [&layout, min_count, max_count, counts](const std::string& list) {
            std::vector<ColumnChoice> columns;
            std::size_t start = 0;
            while (start <= list.size()) {
              std::size_t comma = std::min(list.find(',', start), list.size());
              std::string_view item = std::string_view(list).substr(start, comma - start);
              ColumnChoice column(0);
              if (!parse_column_choice(item, column)) {
                throw CLI::ValidationError(
                    "--columns",
                    "'" + shown_token(item) + "' is not a column number (1, 2, ...) or a header name");
              }
              columns.push_back(std::move(column));
              start = comma + 1;
            }
            if (columns.size() < min_count || columns.size() > max_count) {
              throw CLI::ValidationError("--columns", "give " + counts + " columns");
            }
            layout.columns = std::move(columns);
          },
          max_count == 1 ? "The input column to use, by number from 1 or by its --header name: " + meaning
                         : "The input columns to use, by number from 1 or by --header name (" + counts +
                               " of them, e.g. 2,3 or price,units): " + meaning)
      ->type_name("K,...");
}

namespace {

// The reader wants to know why a line could not be read: memory for a long line is not a read error.
constexpr std::ios_base::iostate kRaisedStates = std::ios_base::badbit;

}  // namespace

FieldReader::FieldReader(std::istream& stream, std::string name, InputLayout layout, Progress* progress)
    : stream_(stream),
      saved_exceptions_(stream.exceptions()),
      name_(std::move(name)),
      layout_(std::move(layout)),
      progress_(progress) {
  stream_.exceptions(saved_exceptions_ | kRaisedStates);
}

FieldReader::~FieldReader() {
  // The stream's own setting again; it throws only for a state its owner asked to hear of, who then has.
  try {
    stream_.exceptions(saved_exceptions_);
  } catch (const std::ios_base::failure&) {
  }
}

void FieldReader::fail(const std::string& what) const {
  throw InputError(name_ + ", line " + std::to_string(line_) + ": " + what);
}

void FieldReader::fail_at(std::size_t column, const std::string& what) const {
  throw InputError(name_ + ", line " + std::to_string(line_) + ", column " + std::to_string(column) + ": " +
                   what);
}

bool FieldReader::next_line() {
  try {
    if (!std::getline(stream_, text_)) return false;
  } catch (const std::bad_alloc&) {
    throw ResourceError(name_ + ", line " + std::to_string(line_ + 1) +
                        ": out of memory for a line this long");
  } catch (const std::ios_base::failure&) {
    throw InputError("cannot read " + name_);
  }
  line_ended_ = !stream_.eof();
  if (progress_ != nullptr) progress_->advance(text_.size() + 1);
  if (line_ == 0 && std::string_view(text_).starts_with(kByteOrderMark)) {
    text_.erase(0, kByteOrderMark.size());
    byte_order_mark_ = true;
  }
  ++line_;
  return true;
}

void FieldReader::split(std::string_view text) {
  if (!separation_known_) {
    separation_ = separation_of(text);
    separation_known_ = true;
  }
  SplitProblem problem = split_fields(text, separation_, fields_);
  if (problem.kind != SplitProblem::kNone) fail_at(problem.field, split_problem_text(problem));
}

void FieldReader::read_header() {
  header_read_ = true;
  for (std::size_t skipped = 0; skipped < layout_.skip; ++skipped) {
    if (!next_line()) return;
  }
  if (layout_.header) {
    while (next_line()) {
      std::string_view names(text_);
      while (!names.empty() && (is_blank(names.front()) || names.front() == '#')) names.remove_prefix(1);
      split(names);
      if (fields_.empty()) continue;
      header_text_ = text_;
      // JSON keys are the names: two alike would lose a column.
      std::unordered_set<std::string> seen;
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].empty()) fail_at(i + 1, "an empty column name in the header line");
        std::string name = unquoted(fields_[i]);
        if (!seen.insert(name).second) fail("the header names the column '" + shown_token(name) + "' twice");
        all_names_.push_back(std::move(name));
      }
      break;
    }
  }
  columns_ = resolve(layout_.columns, "--columns");
}

std::vector<std::size_t> FieldReader::resolve(const std::vector<ColumnChoice>& choices,
                                              const std::string& option) {
  if (!header_read_) read_header();
  std::vector<std::size_t> numbers;
  for (const ColumnChoice& choice : choices) {
    if (choice.number != 0) {
      numbers.push_back(choice.number);
      continue;
    }
    if (!layout_.header) {
      throw InputError(option + " '" + shown_token(choice.name) +
                       "': a column is named by the --header line");
    }
    auto found = std::find(all_names_.begin(), all_names_.end(), choice.name);
    if (found == all_names_.end()) {
      throw InputError(option + " '" + shown_token(choice.name) + "': the header of " + name_ +
                       " names no such column");
    }
    numbers.push_back(static_cast<std::size_t>(found - all_names_.begin()) + 1);
  }
  return numbers;
}

const std::vector<std::size_t>& FieldReader::used_columns() const {
  if (!columns_.empty()) return columns_;
  if (every_column_.size() != fields_.size()) {
    every_column_.resize(fields_.size());
    for (std::size_t c = 0; c < fields_.size(); ++c) every_column_[c] = c + 1;
  }
  return every_column_;
}

const std::vector<std::string>& FieldReader::names() {
  if (!header_read_) read_header();
  if (names_.empty() && !all_names_.empty()) {
    if (columns_.empty()) {
      names_ = all_names_;
    } else {
      for (std::size_t column : columns_) {
        names_.push_back(column <= all_names_.size() ? all_names_[column - 1]
                                                     : "column " + std::to_string(column));
      }
    }
  }
  return names_;
}

const std::string& FieldReader::header_text() {
  if (!header_read_) read_header();
  return header_text_;
}

bool FieldReader::next() {
  if (!header_read_) read_header();
  fields_.clear();
  while (fields_.empty()) {
    if (!next_line()) return false;
    split(text_);
  }
  for (std::size_t column : columns_) {
    if (column > fields_.size()) {
      fail("--columns names column " + std::to_string(column) + " of a line with " +
           count_of(fields_.size(), "column"));
    }
  }
  return true;
}

void FieldReader::check_width() {
  // A row of another width would shift values across columns.
  if (width_ == 0) {
    width_ = fields_.size();
    if (layout_.header && all_names_.size() != width_) {
      fail("the header names " + count_of(all_names_.size(), "column") + " where the first row has " +
           std::to_string(width_));
    }
  } else if (fields_.size() != width_) {
    fail(count_of(fields_.size(), "column") + " where the first row has " + std::to_string(width_));
  }
}

template <class T>
T FieldReader::number(std::size_t column) const {
  std::string_view token = unquoted_view(fields_[column - 1]);
  if (token.empty()) fail_at(column, "an empty field where a number is expected");
  T value{};
  NumberParse parsed = read_number(token, value);
  if (parsed != NumberParse::kNumber) fail_at(column, number_error<T>(token, parsed));
  return value;
}

template <class T>
bool RowReader<T>::next(std::vector<T>& row) {
  row.clear();
  if (!fields_.next()) return false;
  for (std::size_t column : fields_.used_columns()) row.push_back(fields_.number<T>(column));
  fields_.check_width();
  return true;
}

template double FieldReader::number<double>(std::size_t) const;
template float FieldReader::number<float>(std::size_t) const;
template std::int32_t FieldReader::number<std::int32_t>(std::size_t) const;
template std::int16_t FieldReader::number<std::int16_t>(std::size_t) const;
template class RowReader<double>;
template class RowReader<float>;
template class RowReader<std::int32_t>;
template class RowReader<std::int16_t>;

template <class T>
Table<T> read_table(std::istream& stream, const std::string& name,
                    const std::vector<std::size_t>& allowed_columns, const InputLayout& layout,
                    Progress* progress) {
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
          reader.fail(count_of(row.size(), "column") + " where " + choices + " are expected");
        }
      }
    }
    table.values.insert(table.values.end(), row.begin(), row.end());
    ++table.rows;
  }
  table.names = reader.names();
  return table;
}

#define ORVALISX_TABLE_TYPE(T)                                                                        \
  template Table<T> read_table<T>(std::istream&, const std::string&, const std::vector<std::size_t>&, \
                                  const InputLayout&, Progress*);
ORVALISX_TABLE_TYPE(double)
ORVALISX_TABLE_TYPE(float)
ORVALISX_TABLE_TYPE(std::int32_t)
ORVALISX_TABLE_TYPE(std::int16_t)
#undef ORVALISX_TABLE_TYPE

namespace {

RealFormat real_format;

template <class T>
std::string number_text(T value) {
  // The widest fixed text: 309 digits before the point (DBL_MAX), kMaxDecimals after it, a sign and the
  // point.
  char text[320 + kMaxDecimals];
  std::to_chars_result done;
  if constexpr (std::is_floating_point_v<T>) {
    if (real_format.decimals >= 0) {
      done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, real_format.decimals);
    } else if (real_format.digits > 0) {
      done = std::to_chars(text, text + sizeof text, value, std::chars_format::general, real_format.digits);
    } else {
      done = std::to_chars(text, text + sizeof text, value);
    }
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

RealFormat set_real_format(RealFormat format) { return std::exchange(real_format, format); }

}  // namespace orvalisx::cli
