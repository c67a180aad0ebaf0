// Numbers as text: the shortest exact form of a Double, and parsing of a String.
#ifndef ORVALISX_SRC_FRAME_TEXT_NUMBER_HPP_
#define ORVALISX_SRC_FRAME_TEXT_NUMBER_HPP_

#include <optional>
#include <string>
#include <string_view>

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// The shortest text that reads back as exactly value ("0.1", "-0", "inf", "nan").
std::string format_double(Double value);
/// format_double as a String.
String format_number(Double value);

/// The Double that text (surrounding blanks allowed) spells exactly, or
/// nullopt. Accepts what format_double writes; "True"/"False" are -1 and 0.
std::optional<Double> read_double(std::string_view text);

/// The number a String holds; the type-mismatch error (13) when it holds none.
Double parse_number(const String& text);

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_TEXT_NUMBER_HPP_
