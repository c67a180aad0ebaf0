// Conversions between UTF-8 and the library's 16-bit String.
#ifndef ORVALISX_SRC_FRAME_UTF_HPP_
#define ORVALISX_SRC_FRAME_UTF_HPP_

#include <optional>
#include <string>
#include <string_view>

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// The UTF-16 form of well-formed UTF-8; nullopt for anything else
/// (overlong forms, surrogates, truncated sequences, code points past U+10FFFF).
std::optional<String> utf8_to_utf16(std::string_view text);

/// The UTF-8 form of well-formed UTF-16; nullopt when a surrogate is unpaired.
std::optional<std::string> utf16_to_utf8(std::u16string_view text);

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_UTF_HPP_
