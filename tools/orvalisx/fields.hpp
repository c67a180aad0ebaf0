// Splitting a line of input into fields: blanks or one comma between them, or commas only, and quoted fields.
#ifndef ORVALISX_TOOLS_ORVALISX_FIELDS_HPP_
#define ORVALISX_TOOLS_ORVALISX_FIELDS_HPP_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvalisx::cli {

/// How the fields of a line are separated: by blanks or one comma (columns of
/// numbers), or by commas only, blanks around a field not being part of it (a
/// CSV file, whose text fields may hold blanks).
enum class Separation { kBlanksOrComma, kCommas };

/// Whether c separates fields, or surrounds one: a space, a tab, a carriage return, a form feed, a vertical
/// tab.
bool is_blank(char c);

/// What split_fields found wrong in a line, and in which field (counted from 1).
struct SplitProblem {
  enum Kind { kNone, kUnclosedQuote, kTextAfterQuote } kind = kNone;
  std::size_t field = 0;
};

/// Splits a line (without its line end) into fields, as written: a field in
/// double quotes (RFC 4180: a quote inside it is written twice) keeps its
/// quotes and may hold blanks, commas and '#'; elsewhere '#' starts a comment
/// that ends the line. An empty field stands before, between or after commas
/// around nothing. A quote must close on its own line.
SplitProblem split_fields(std::string_view line, Separation separation,
                          std::vector<std::string_view>& fields);

/// The separation of a file whose first line is line: commas only when it holds a comma outside quotes and
/// comments.
Separation separation_of(std::string_view line);

/// A field's text without its quotes (a doubled quote inside read as one); other fields as they are.
std::string unquoted(std::string_view field);
/// The same as a view where no quote is doubled inside (a number's text): the view between the quotes.
std::string_view unquoted_view(std::string_view field);

/// A message for a problem split_fields found: "a quote opened in this field is not closed on its line".
std::string split_problem_text(SplitProblem problem);

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_FIELDS_HPP_
