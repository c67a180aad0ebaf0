// Writing results: checked writes to standard output, text or JSON tables, and safe quoting of input.
#ifndef ORVALISX_TOOLS_ORVALISX_OUTPUT_HPP_
#define ORVALISX_TOOLS_ORVALISX_OUTPUT_HPP_

#include <CLI/CLI.hpp>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"

namespace orvalisx::cli {

using Json = nlohmann::ordered_json;

/// Standard output as a stream buffer over a file descriptor that keeps the
/// errno of the first failed write, so that the program can name the cause.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int descriptor) : descriptor_(descriptor) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  ~DescriptorOutput() override { sync(); }
  /// The errno of the first failed write, 0 while every write succeeded.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();
  int descriptor_;
  int error_ = 0;
  char buffer_[1 << 16];
};

/// A write to standard output failed; the message is complete; the program exits with status 1.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// "write error: " and the system's text for the cause of the failed write to out.
std::string write_error_text(const std::ostream& out);

/// Writes text to the run's output and flushes it; a failed write raises WriteError.
void write_text(Streams& streams, std::string_view text);

/// The length of the UTF-8 sequence that starts text (1 to 4), or 0 when it is not one.
std::size_t utf8_length(std::string_view text);
/// The offset of the first byte of text that is not UTF-8, or npos.
std::size_t first_non_utf8(std::string_view text);

/// A token of the input or of the command line as a message shows it: at most
/// kShownCharacters characters, a cut marked by "..." and the full length.
/// Bytes that are not UTF-8 and each byte of a character that would move or
/// hide text on a terminal (C0 and C1 controls, DEL, bidirectional
/// embeddings, overrides and isolates, a byte-order mark) show as \xHH.
inline constexpr std::size_t kShownCharacters = 40;
std::string shown_token(std::string_view token);
/// A name (a file's path) as a message shows it: escaped as shown_token, never cut.
std::string shown_name(std::string_view name);
/// Text of another's message (a parser's) escaped as shown_token and cut after limit characters.
std::string shown_text(std::string_view text, std::size_t limit);
/// The characters of a parser's message shown: the formula and JSON parsers quote the text they
/// stopped at, and a long one is cut there.
inline constexpr std::size_t kParserMessage = 200;

/// How a subcommand prints: --json, --header and --delimiter.
struct OutputOptions {
  bool json = false;
  bool header = false;
  std::string delimiter = " ";
};

/// Adds --json and --delimiter to a subcommand (--header belongs to its input, see InputLayout).
void add_output_options(CLI::App& command, OutputOptions& options);
/// Adds --json alone, for output that has no columns.
void add_json_option(CLI::App& command, OutputOptions& options);

/// One value of an output table: its text (after --digits) and its JSON form.
struct Cell {
  Cell(double value);        // NOLINT: cells are built from numbers in place
  Cell(float value);         // NOLINT
  Cell(std::int32_t value);  // NOLINT
  Cell(std::int16_t value);  // NOLINT
  Cell(std::string text);    // NOLINT
  std::string text;
  Json json;
};

/// Writes rows of cells as text (the delimiter between cells, a first line of
/// column names with --header) or as JSON: one document {"columns", "rows",
/// "status": 0} at finish(), or with streaming one object per row, keyed by
/// the column names (JSON Lines). Text rows and JSON Lines are written as they come.
class TableWriter {
 public:
  TableWriter(Streams& streams, const OutputOptions& options, std::vector<std::string> column_names,
              bool streaming);
  void row(const std::vector<Cell>& cells);
  /// Writes what was kept back: the JSON document, or the buffered text of a whole table.
  void finish();

 private:
  Streams& streams_;
  const OutputOptions& options_;
  std::vector<std::string> names_;
  bool streaming_;
  std::string text_;
  Json rows_ = Json::array();
};

/// Lines "name value ...": with the blank delimiter the values start in one
/// column, gap blanks after the longest name; any other delimiter joins every field.
std::string report_lines(const std::vector<std::vector<std::string>>& lines, const std::string& delimiter,
                         std::size_t gap);

/// A JSON document as the program prints it: indented (or on one line), invalid UTF-8 replaced.
std::string json_text(const Json& document, bool one_line = false);

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_OUTPUT_HPP_
