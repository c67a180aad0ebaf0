// Fields of a line: blanks or one comma between them, or commas only, quoted fields as RFC 4180 writes them.
#include "fields.hpp"

namespace orvalisx::cli {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

namespace {

// The end of the quoted field that opens at text[0]: one past its closing quote, or npos.
std::size_t quoted_end(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return std::string_view::npos;
}

// The length of the unquoted field at the start of text: up to a comma or a
// comment, or also a blank where blanks separate (the caller trims blanks at its end).
std::size_t unquoted_length(std::string_view text, Separation separation) {
  std::size_t length = 0;
  while (length < text.size() && text[length] != ',' && text[length] != '#' &&
         !(separation == Separation::kBlanksOrComma && is_blank(text[length]))) {
    ++length;
  }
  return length;
}

}  // namespace

SplitProblem split_fields(std::string_view rest, Separation separation,
                          std::vector<std::string_view>& fields) {
  fields.clear();
  bool after_comma = false;
  while (true) {
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '#') {
      // A comma at the end of the line ends an empty field.
      if (after_comma) fields.emplace_back();
      return {};
    }
    if (rest.front() == ',') {
      if (after_comma || fields.empty())
        fields.emplace_back();  // two commas around nothing, or a line that starts so
      after_comma = true;
      rest.remove_prefix(1);
      continue;
    }
    std::size_t length = 0;
    if (rest.front() == '"') {
      length = quoted_end(rest);
      if (length == std::string_view::npos) return {SplitProblem::kUnclosedQuote, fields.size() + 1};
      // After the closing quote: the line's end, a comment, a separator.
      std::string_view after = rest.substr(length);
      if (!after.empty() && after.front() != ',' && after.front() != '#' &&
          !(separation == Separation::kBlanksOrComma && is_blank(after.front()))) {
        std::size_t blanks = 0;
        while (blanks < after.size() && is_blank(after[blanks])) ++blanks;
        if (blanks == after.size() || after[blanks] == ',' || after[blanks] == '#') {
          length += blanks;  // trimmed below with the field
        } else {
          return {SplitProblem::kTextAfterQuote, fields.size() + 1};
        }
      }
    } else {
      length = unquoted_length(rest, separation);
    }
    // Blanks after a field of a CSV line, or after a closing quote, are not part of it.
    std::string_view field = rest.substr(0, length);
    while (!field.empty() && is_blank(field.back())) field.remove_suffix(1);
    fields.push_back(field);
    rest.remove_prefix(length);
    after_comma = false;
  }
}

Separation separation_of(std::string_view line) {
  for (std::size_t i = 0; i < line.size() && line[i] != '#'; ++i) {
    if (line[i] == ',') return Separation::kCommas;
    if (line[i] == '"') {
      std::size_t end = quoted_end(line.substr(i));
      if (end == std::string_view::npos) break;
      i += end - 1;
    }
  }
  return Separation::kBlanksOrComma;
}

std::string unquoted(std::string_view field) {
  if (field.size() < 2 || field.front() != '"') return std::string(field);
  std::string text;
  for (std::size_t i = 1; i + 1 < field.size(); ++i) {
    text += field[i];
    if (field[i] == '"') ++i;  // the second quote of a doubled one
  }
  return text;
}

std::string_view unquoted_view(std::string_view field) {
  if (field.size() < 2 || field.front() != '"') return field;
  return field.substr(1, field.size() - 2);
}

std::string split_problem_text(SplitProblem problem) {
  return problem.kind == SplitProblem::kUnclosedQuote
             ? "a quote opened in this field is not closed on its line"
             : "text after the closing quote of this field (a quote inside a quoted field is written twice)";
}

}  // namespace orvalisx::cli
