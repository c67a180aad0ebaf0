// Checked writes to standard output, tables as text or JSON, and tokens quoted safely in messages.
#include "output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "number_columns.hpp"

namespace orvalisx::cli {

bool DescriptorOutput::drain() {
  const char* next = pbase();
  while (next < pptr()) {
    ssize_t written = ::write(descriptor_, next, static_cast<std::size_t>(pptr() - next));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (error_ == 0) error_ = written < 0 ? errno : EIO;
      setp(buffer_, buffer_ + sizeof buffer_);
      return false;
    }
    next += written;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return true;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

std::string write_error_text(const std::ostream& out) {
  const auto* descriptor = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
  int error = descriptor != nullptr ? descriptor->error() : 0;
  return std::string("write error: ") + (error != 0 ? std::strerror(error) : "the output stream failed");
}

void write_text(Streams& streams, std::string_view text) {
  streams.out.write(text.data(), static_cast<std::streamsize>(text.size()));
  streams.out.flush();
  if (!streams.out) throw WriteError(write_error_text(streams.out));
}

namespace {

// The code point of the UTF-8 sequence of the given length that starts text.
unsigned code_point(std::string_view text, std::size_t length) {
  auto lead = static_cast<unsigned char>(text[0]);
  unsigned code = length == 1 ? lead : lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3f);
  return code;
}

}  // namespace

std::size_t utf8_length(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xe  ? 3
                       : (lead >> 3) == 0x1e ? 4
                                             : 0;
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
  unsigned code = code_point(text, length);
  static constexpr unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
  return length;
}

std::size_t first_non_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8_length(text.substr(i));
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

namespace {

// Characters that move or hide what a terminal shows: controls (C0, DEL, C1),
// the explicit bidirectional embeddings, overrides and isolates, and a
// byte-order mark that is not the first of a file.
bool is_hidden(unsigned code) {
  return code < 0x20 || (code >= 0x7f && code <= 0x9f) || (code >= 0x202a && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xfeff;
}

std::string escaped(std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size() && characters < limit) {
    std::size_t length = utf8_length(text.substr(i));
    if (length != 0 && !is_hidden(code_point(text.substr(i), length))) {
      shown.append(text.substr(i, length));
    } else {
      // A byte that is not UTF-8, or each byte of a hidden character, as \xHH.
      length = std::max<std::size_t>(length, 1);
      for (std::size_t b = i; b < i + length; ++b) {
        auto byte = static_cast<unsigned char>(text[b]);
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xf];
      }
    }
    i += length;
    ++characters;
  }
  if (i < text.size()) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

}  // namespace

std::string shown_token(std::string_view token) { return escaped(token, kShownCharacters); }
std::string shown_name(std::string_view name) { return escaped(name, std::string_view::npos); }
std::string shown_text(std::string_view text, std::size_t limit) { return escaped(text, limit); }

void add_json_option(CLI::App& command, OutputOptions& options) {
  command.add_flag("--json", options.json,
                   "Print JSON (full precision; a failure too, as {\"status\", \"error\"})");
}

void add_output_options(CLI::App& command, OutputOptions& options) {
  add_json_option(command, options);
  static const std::map<std::string, std::string> kDelimiters{{"space", " "}, {" ", " "},    {"comma", ","},
                                                              {",", ","},     {"tab", "\t"}, {"\t", "\t"}};
  command
      .add_option_function<std::string>(
          "--delimiter",
          [&options](const std::string& name) {
            auto known = kDelimiters.find(name);
            if (known == kDelimiters.end()) {
              throw CLI::ValidationError("--delimiter",
                                         "'" + shown_token(name) + "': use space, comma or tab");
            }
            options.delimiter = known->second;
          },
          "Between output columns: space (default), comma or tab")
      ->type_name("SEP");
}

Cell::Cell(double value) : text(format_number(value)), json(value) {}
Cell::Cell(float value) : text(format_number(value)), json(value) {}
Cell::Cell(std::int32_t value) : text(format_number(value)), json(value) {}
Cell::Cell(std::int16_t value) : text(format_number(value)), json(value) {}
Cell::Cell(std::string value) : text(value), json(std::move(value)) {}

TableWriter::TableWriter(Streams& streams, const OutputOptions& options,
                         std::vector<std::string> column_names, bool streaming)
    : streams_(streams), options_(options), names_(std::move(column_names)), streaming_(streaming) {
  if (options_.header && !options_.json && !names_.empty()) {
    std::vector<Cell> header(names_.begin(), names_.end());
    row(header);
  }
}

void TableWriter::row(const std::vector<Cell>& cells) {
  std::string line;
  if (options_.json) {
    Json row = names_.empty() ? Json::array() : Json::object();
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (names_.empty()) {
        row.push_back(cells[c].json);
      } else {
        row[names_[c]] = cells[c].json;
      }
    }
    if (!streaming_) {
      rows_.push_back(std::move(row));
      return;
    }
    line = json_text(row, true);
    line.pop_back();
  } else {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) line += options_.delimiter;
      line += cells[c].text;
    }
  }
  line += '\n';
  if (streaming_) {
    write_text(streams_, line);
  } else {
    text_ += line;
  }
}

void TableWriter::finish() {
  if (options_.json && !streaming_) {
    Json document;
    document["rows"] = std::move(rows_);
    document["status"] = 0;
    write_text(streams_, json_text(document));
  } else if (!streaming_) {
    write_text(streams_, text_);
  }
}

std::string report_lines(const std::vector<std::vector<std::string>>& lines, const std::string& delimiter,
                         std::size_t gap) {
  std::size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.empty() ? 0 : line.front().size());
  std::string text;
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i == 1 && delimiter == " ") {
        text += std::string(width + gap - line[0].size(), ' ');
      } else if (i > 0) {
        text += delimiter;
      }
      text += line[i];
    }
    text += '\n';
  }
  return text;
}

std::string json_text(const Json& document, bool one_line) {
  return document.dump(one_line ? -1 : 2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace orvalisx::cli
