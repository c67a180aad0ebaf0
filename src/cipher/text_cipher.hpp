// The text cipher itself: shifts drawn per character, the wrap, the key check.
#ifndef ORVALISX_SRC_CIPHER_TEXT_CIPHER_HPP_
#define ORVALISX_SRC_CIPHER_TEXT_CIPHER_HPP_

#include <cmath>
#include <string_view>

#include "frame/repeatable_random.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail::cipher {

/// The shift for a generator value v in [0, 1): v * 200 rounded to the
/// nearest integer, an exact half to the even neighbour, whatever the
/// floating-point rounding mode. 0..200.
inline Long shift_of(Double v) {
  Double scaled = v * 200.0;
  Double whole = std::floor(scaled);
  Double fraction = scaled - whole;  // exact: whole holds scaled's leading bits
  Long shift = static_cast<Long>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && (shift & 1) != 0)) ++shift;
  return shift;
}

/// Brings a shifted code (-200..455) back into 0..255, modulo 256.
constexpr Long wrap(Long n) {
  if (n < 0) n += 256;
  if (n > 255) n -= 256;
  return n;
}

/// Enciphers text with key (forward) or deciphers it, drawing the shifts from
/// random. Returns true after replacing text; false, with text unchanged, when
/// the key check fails. Raises the overflow error (6) when the key's code sum
/// exceeds the Long range, and error 5 for a character outside the code page
/// or a text shorter than the key when deciphering.
bool encrypt_text(std::u16string_view key, String& text, bool forward, RepeatableRandom& random);

}  // namespace orvalisx::detail::cipher

#endif  // ORVALISX_SRC_CIPHER_TEXT_CIPHER_HPP_
