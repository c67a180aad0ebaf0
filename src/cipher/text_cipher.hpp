// The text cipher itself: shifts drawn per character, the wrap, the key check.
#ifndef ORVALISX_SRC_CIPHER_TEXT_CIPHER_HPP_
#define ORVALISX_SRC_CIPHER_TEXT_CIPHER_HPP_

#include <cstdint>
#include <string_view>

#include "frame/repeatable_random.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail::cipher {

/// The shift for a generator value v in [0, 1): v * 200 rounded to the
/// nearest integer, an exact half to the even neighbour, whatever the
/// floating-point rounding mode. 0..200.
inline Long shift_of(Double v) {
  Double scaled = v * 200.0;
  Long shift = static_cast<Long>(scaled);  // scaled >= 0: truncation is the floor
  Double fraction = scaled - shift;        // exact: the integer part holds scaled's leading bits
  // Without branches: a random fraction's side of 0.5 cannot be predicted.
  Long up = static_cast<Long>(fraction > 0.5) | (static_cast<Long>(fraction == 0.5) & shift & 1);
  return shift + up;
}

/// Brings a shifted code (-200..455) back into 0..255, modulo 256: adds 256
/// to a negative code and takes 256 from one above 255.
constexpr std::uint8_t wrap(Long n) { return static_cast<std::uint8_t>(n & 0xFF); }

/// Enciphers text with key (forward) or deciphers it, drawing the shifts from
/// random. Returns true after replacing text; false, with text unchanged, when
/// the key check fails. Raises the overflow error (6) when the key's code sum
/// exceeds the Long range, and error 5 for a character outside the code page
/// or a text shorter than the key when deciphering.
bool encrypt_text(std::u16string_view key, String& text, bool forward, RepeatableRandom& random);

}  // namespace orvalisx::detail::cipher

#endif  // ORVALISX_SRC_CIPHER_TEXT_CIPHER_HPP_
