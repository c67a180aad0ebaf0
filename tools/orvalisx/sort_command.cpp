// orvalisx sort: the rows of a file (or the numbers of one line) in the order SortX gives their key columns.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <exception>
#include <limits>
#include <memory>

#include "call_display.hpp"
#include "command_line.hpp"
#include "line_store.hpp"
#include "number_columns.hpp"
#include "orvalisx/face_rules.hpp"
#include "orvalisx/sortx.hpp"
#include "output.hpp"
#include "progress.hpp"
#include "row_order.hpp"

namespace orvalisx::cli {
namespace {

struct SortOptions {
  std::string file = "-";
  bool descending = false;
  std::vector<ColumnChoice> keys;  // empty: column 1, or the numbers of a one-line input
  std::string type_name = "double";
  bool delimiter_given = false;
  InputLayout layout;
  OutputOptions output;
};

// What was read: the rows as written, where their keys are and, for an input
// of one line, every field of it as a number (a vector to sort). The keys are
// read again from the rows whenever the sort asks for them, not kept.
template <class T>
struct SortInput {
  LineStore store;
  std::deque<const char*> rows;
  std::vector<std::size_t> key_columns;
  std::string header;  // as read, with its line end; empty without --header
  std::vector<std::string> names;
  bool byte_order_mark = false;
  Separation separation = Separation::kBlanksOrComma;
  std::vector<T> line_values;            // the first row's fields, when all are numbers
  std::exception_ptr line_values_error;  // else why not
  std::size_t width = 0;
};

template <class T>
SortInput<T> read_rows(const SortOptions& options, Input& input, Progress& progress) {
  FieldReader reader(input.stream(), input.name(), options.layout, &progress);
  SortInput<T> read;
  read.key_columns =
      options.keys.empty() ? std::vector<std::size_t>{1} : reader.resolve(options.keys, "--column");
  const std::vector<std::size_t>& key_columns = read.key_columns;
  read.names = reader.names();
  std::string_view line_end = "\n";
  if (!reader.header_text().empty()) read.header = reader.header_text() + "\n";
  while (reader.next()) {
    const std::size_t width = reader.fields().size();
    if (read.rows.empty()) {
      for (std::size_t column : key_columns) {
        if (column > width) {
          throw InputError("--column " + std::to_string(column) + ": " + input.name() + " has " +
                           count_of(width, "column"));
        }
      }
    }
    for (std::size_t column : key_columns) reader.number<T>(column);
    // A line of numbers alone, with no key named, is a vector: its numbers are sorted.
    if (read.rows.empty() && options.keys.empty() && width > 1) {
      try {
        for (std::size_t column = 1; column <= width; ++column)
          read.line_values.push_back(reader.number<T>(column));
      } catch (const InputError&) {
        read.line_values_error = std::current_exception();
      }
    }
    reader.check_width();
    // Every row ends as it did; an unterminated last line ends as the line before it.
    std::string_view text = reader.text();
    if (reader.line_ended()) line_end = !text.empty() && text.back() == '\r' ? "\r\n" : "\n";
    read.rows.push_back(read.store.keep(text, reader.line_ended() ? "\n" : line_end));
    read.width = width;
  }
  if (read.rows.size() > static_cast<std::size_t>(std::numeric_limits<Long>::max())) {
    throw InputError(input.name() + " holds more rows than one sort takes");
  }
  read.byte_order_mark = reader.byte_order_mark();
  read.separation = reader.separation();
  return read;
}

// The line's end: "\r\n" or "\n".
std::string_view line_end_of(std::string_view line) {
  return line.size() >= 2 && line[line.size() - 2] == '\r' ? line.substr(line.size() - 2)
                                                           : line.substr(line.size() - 1);
}

// A line written with its fields in the given order: the text between and around them stays, or, with
// --delimiter, the fields alone are joined by it.
std::string reordered_line(std::string_view line, Separation separation, const Order* order,
                           const SortOptions& options) {
  std::string_view end = line_end_of(line);
  std::string_view text = line.substr(0, line.size() - end.size());
  std::vector<std::string_view> fields;
  split_fields(text, separation, fields);
  auto field = [&](std::size_t i) { return fields[order != nullptr ? (*order)[i] : i]; };
  std::string written;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (options.delimiter_given) {
      if (i > 0) written += options.output.delimiter;
    } else {
      const char* from = i == 0 ? text.data() : fields[i - 1].data() + fields[i - 1].size();
      written.append(from, fields[i].data());
    }
    written += field(i);
  }
  if (!options.delimiter_given && !fields.empty()) {
    written.append(fields.back().data() + fields.back().size(), text.data() + text.size());
  }
  written += end;
  return written;
}

// A field in JSON: a number where it reads as one, else its text.
Json field_json(std::string_view field) {
  double value = 0;
  if (parse_number(unquoted_view(field), value)) return value;
  return unquoted(field);
}

template <class T>
void write_json(Streams& streams, const SortInput<T>& read, const KeyAt<T>& key, const Order& order,
                bool vector) {
  Json rows = Json::array();
  if (vector) {
    for (std::uint32_t item : order) rows.push_back(Cell(key(0, item)).json);
  } else {
    std::vector<std::string_view> fields;
    for (std::uint32_t item : order) {
      std::string_view line = LineStore::line_at(read.rows[item]);
      split_fields(line.substr(0, line.size() - line_end_of(line).size()), read.separation, fields);
      Json row = read.names.empty() ? Json::array() : Json::object();
      for (std::size_t c = 0; c < fields.size(); ++c) {
        if (read.names.empty())
          row.push_back(field_json(fields[c]));
        else
          row[read.names[c]] = field_json(fields[c]);
      }
      rows.push_back(std::move(row));
    }
  }
  Json document;
  document["rows"] = std::move(rows);
  document["status"] = 0;
  write_text(streams, json_text(document));
}

template <class T>
void write_rows(Streams& streams, const SortOptions& options, const SortInput<T>& read, const Order& order,
                bool one_line) {
  if (read.byte_order_mark) streams.out << kByteOrderMark;
  if (!read.header.empty() && options.delimiter_given) {
    // The names as the reader took them (a '#' before them left out), joined by the delimiter.
    std::string names;
    for (const std::string& name : read.names) names += (names.empty() ? "" : options.output.delimiter) + name;
    streams.out << names << line_end_of(read.header);
  } else {
    streams.out << read.header;
  }
  if (one_line) {
    streams.out << reordered_line(LineStore::line_at(read.rows.front()), read.separation, &order, options);
    return;
  }
  for (std::uint32_t item : order) {
    std::string_view line = LineStore::line_at(read.rows[item]);
    if (options.delimiter_given) {
      streams.out << reordered_line(line, read.separation, nullptr, options);
    } else {
      streams.out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    if (!streams.out) return;  // the failed write is reported when the run ends
  }
}

template <class T>
void sort_input(const SortOptions& options, Streams& streams) {
  Input input(options.file, streams.in);
  Progress progress(streams, "reading " + input.name(), input.size(), true);
  SortInput<T> read = read_rows<T>(options, input, progress);
  const bool one_line = read.rows.size() == 1 && !read.line_values.empty();
  if (one_line && read.line_values_error) std::rethrow_exception(read.line_values_error);
  const bool vector = one_line || read.width <= 1;

  // A key of a row, read again from its text as the reader read it, or a number of the one line.
  std::vector<std::string_view> fields;
  KeyAt<T> key = [&](std::size_t k, std::uint32_t item) {
    if (one_line) return read.line_values[item];
    std::string_view line = LineStore::line_at(read.rows[item]);
    split_fields(line.substr(0, line.size() - line_end_of(line).size()), read.separation, fields);
    T value{};
    read_number(unquoted_view(fields[read.key_columns[k] - 1]), value);
    return value;
  };
  const std::size_t count = one_line ? read.line_values.size() : read.rows.size();
  const std::size_t key_count = one_line ? 1 : read.key_columns.size();

  SortX sorter;
  sorter.InitNew();
  Order order;
  bool sorted = run_with_display(
      progress, "sorting " + std::to_string(count) + (vector ? " number" : " row") + (count == 1 ? "" : "s"),
      count, 1,
      [&](std::size_t sample) {
        std::vector<T> part(sample);
        for (std::size_t i = 0; i < sample; ++i)
          part[i] = key(0, static_cast<std::uint32_t>(i * count / sample));
        return [&sorter, part = std::move(part)]() mutable { sort_keys(sorter, part); };
      },
      [&] { return sorted_order(sorter, count, key_count, key, order); });
  if (!sorted) faces::raise_failed_sort();
  // Descending is the ascending order reversed, as SortX defines it.
  if (options.descending) std::reverse(order.begin(), order.end());
  if (options.output.json) return write_json(streams, read, key, order, vector);
  write_rows(streams, options, read, order, one_line);
}

}  // namespace

void add_sort_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<SortOptions>();
  CLI::App* sort = app.add_subcommand(
      "sort", "Sort the rows of a table by key columns, or the numbers of one line or one column (SortX).");
  sort->add_option("file", options->file, "Input file; '-' or none for standard input");
  sort->add_flag(
      "-r,--desc", options->descending,
      "Sort in descending order: the ascending order reversed, so rows with equal keys come out in the "
      "reverse of their input order");
  sort->add_option_function<std::vector<std::string>>(
          "-k,--column",
          [options](const std::vector<std::string>& columns) {
            for (const std::string& text : columns) {
              ColumnChoice choice(0);
              if (!parse_column_choice(text, choice)) {
                throw CLI::ValidationError(
                    "--column",
                    "'" + shown_token(text) + "' is not a column number (1, 2, ...) or a header name");
              }
              options->keys.push_back(std::move(choice));
            }
          },
          "A key column, by number from 1 or by its --header name (default 1); give it again for more keys, "
          "each "
          "breaking the ties of the one before (-k 3 -k 1)")
      ->type_name("K")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  sort->add_option(
          "--type", options->type_name,
          "The keys' type: double (default), single, long or integer (the SortX member that sorts them)")
      ->check(CLI::IsMember({"double", "single", "long", "integer"}));
  add_layout_options(*sort, options->layout, options->output);
  add_output_options(*sort, options->output);
  CLI::Option* delimiter = sort->get_option("--delimiter");
  delimiter->description(
      "Print the fields joined by SEP (space, comma or tab) instead of each line as it was read");
  sort->footer(
      "Prints every row as it was read, byte for byte, in the new order: text columns, the spelling of\n"
      "numbers and the delimiters stay (a header line too, with --header). Only the key columns must hold\n"
      "numbers. Equal keys keep their input order; a row whose key is NaN keeps its place, and the rows\n"
      "between two such rows are sorted among themselves, as SortX sorts. Fields are separated by blanks or\n"
      "one comma, or by commas only when the first line has a comma (CSV: text may hold blanks); a field in\n"
      "double quotes may hold commas, blanks and '#' (RFC 4180), but not a line break. Blank lines, comment\n"
      "lines and lines skipped by --skip are not rows and are not printed. --json prints {\"rows\": [...]}:\n"
      "a flat list of numbers for one column or one line, else a list per row (objects with --header).");
  sort->callback([options, delimiter, &streams] {
    options->delimiter_given = delimiter->count() > 0;
    if (options->type_name == "single") return sort_input<Single>(*options, streams);
    if (options->type_name == "long") return sort_input<Long>(*options, streams);
    if (options->type_name == "integer") return sort_input<Integer>(*options, streams);
    sort_input<Double>(*options, streams);
  });
}

}  // namespace orvalisx::cli
