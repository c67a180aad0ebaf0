// The cipher's code page: code page 1252, its five unassigned codes kept as C1 controls.
#ifndef ORVALISX_SRC_CIPHER_CODE_PAGE_HPP_
#define ORVALISX_SRC_CIPHER_CODE_PAGE_HPP_

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvalisx::detail::cipher {

/// The characters of codes 0x80..0x9F. Codes 0x00..0x7F and 0xA0..0xFF are the
/// characters U+0000..U+007F and U+00A0..U+00FF. The five codes code page 1252
/// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the C1 controls of the
/// same number, so code and character are inverse on all 256 codes.
inline constexpr std::array<char16_t, 32> kHighBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

/// The characters of all 256 codes, one lookup without branches.
inline constexpr std::array<char16_t, 256> kCharOfCode = [] {
  std::array<char16_t, 256> table{};
  for (int n = 0; n < 256; ++n)
    table[n] = (n >= 0x80 && n < 0xA0) ? kHighBlock[n - 0x80] : static_cast<char16_t>(n);
  return table;
}();

/// The character of code n (0..255).
constexpr char16_t char_of(std::uint8_t n) { return kCharOfCode[n]; }

/// Where a character's code is kept: (ch ^ (ch >> 4)) mod 1024 is distinct
/// for the 256 characters of the page, so one probe finds any of them.
constexpr std::size_t code_slot(char16_t ch) { return (ch ^ (ch >> 4)) & 1023u; }

struct CodeSlot {
  char16_t ch = 0;
  std::int16_t code = -1;
};

inline constexpr std::array<CodeSlot, 1024> kCodeSlots = [] {
  std::array<CodeSlot, 1024> slots{};
  for (int n = 0; n < 256; ++n)
    slots[code_slot(kCharOfCode[n])] = {kCharOfCode[n], static_cast<std::int16_t>(n)};
  return slots;
}();

/// The code of character ch, or -1 when the code page has no such character.
constexpr int code_of(char16_t ch) {
  const CodeSlot& slot = kCodeSlots[code_slot(ch)];
  return slot.ch == ch ? slot.code : -1;
}

static_assert([] {
  for (int n = 0; n < 256; ++n)
    if (code_of(kCharOfCode[n]) != n) return false;
  return true;
}(), "every character of the page needs a slot of its own");

/// Simple case folding inside the code page: each upper-case letter's code
/// maps to the code of its lower-case partner, every other code to itself.
/// The pairs are A-Z/a-z, U+00C0..U+00DE/U+00E0..U+00FE (but U+00D7 and
/// U+00F7, the multiplication and division signs), and the four of the high
/// block: Š/š, Œ/œ, Ž/ž, Ÿ/ÿ. Letters without a partner in the page (ß, µ,
/// ƒ, ª, º) fold to themselves.
constexpr std::uint8_t fold_code(std::uint8_t n) {
  if (n >= 'A' && n <= 'Z') return n + ('a' - 'A');
  if (n >= 0xC0 && n <= 0xDE && n != 0xD7) return n + 0x20;
  switch (n) {
    case 0x8A: return 0x9A;  // Š
    case 0x8C: return 0x9C;  // Œ
    case 0x8E: return 0x9E;  // Ž
    case 0x9F: return 0xFF;  // Ÿ
    default: return n;
  }
}

}  // namespace orvalisx::detail::cipher

#endif  // ORVALISX_SRC_CIPHER_CODE_PAGE_HPP_
