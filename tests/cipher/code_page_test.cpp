// The cipher's code page, its case folding, the shift rounding and the wrap.
#include <gtest/gtest.h>

#include <vector>

#include "cipher/code_page.hpp"
#include "cipher/known_answers.inc"
#include "cipher/text_cipher.hpp"

namespace orvalisx::detail::cipher {
namespace {

TEST(CodePage, UnassignedCodesAreTheirC1Controls) {
  for (int n : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(char_of(static_cast<std::uint8_t>(n)), n);
  EXPECT_EQ(char_of(0x80), u'\u20AC');
  EXPECT_EQ(char_of(0x9F), u'\u0178');
}

TEST(CodePage, CodeOfAgreesWithASearchOfThePageForEveryCharacter) {
  std::vector<int> expected(0x10000, -1);
  for (int n = 0; n < 256; ++n) expected[char_of(static_cast<std::uint8_t>(n))] = n;
  for (int ch = 0; ch <= 0xFFFF; ++ch) ASSERT_EQ(code_of(static_cast<char16_t>(ch)), expected[ch]) << ch;
}

TEST(CodePage, CharactersOutsideThePageHaveNoCode) {
  // U+0080 and U+009F are C1 controls whose codes carry other characters.
  for (char16_t ch : {u'\u0080', u'\u0082', u'\u009F', u'\u0100', u'\u03BC', u'\u20AD',
                      char16_t{0xD800}, char16_t{0xDFFF}, u'\uFFFD', u'\uFFFF'})
    EXPECT_EQ(code_of(ch), -1) << static_cast<int>(ch);
}

TEST(CodePage, CaseFoldingIsUnicodeSimpleFoldingWithinThePage) {
  // kFoldOfCode comes from Python's str.casefold over the same 256 characters.
  for (int n = 0; n < 256; ++n)
    EXPECT_EQ(fold_code(static_cast<std::uint8_t>(n)), kFoldOfCode[n]) << n;
}

TEST(Shift, RoundsToNearestWithExactHalvesToEven) {
  struct Case {
    Double value;
    Long shift;
  };
  // v * 200 is an exact half only for odd multiples of 1/16.
  const Case cases[] = {{0.0, 0},         {0.0625, 12},         {0.1875, 38},
                        {0.3125, 62},     {0.4375, 88},         {0.5, 100},
                        {0.00249, 0},     {0.00251, 1},         {0.99749, 199},
                        {0.99751, 200},   {1.0 - 0x1p-53, 200}};
  for (const Case& c : cases) EXPECT_EQ(shift_of(c.value), c.shift) << c.value;
}

TEST(Wrap, BringsEveryShiftedCodeBackModulo256) {
  for (Long code = 0; code < 256; ++code)
    for (Long shift = 0; shift <= 200; ++shift) {
      Long up = wrap(code + shift);
      ASSERT_EQ(up, (code + shift) % 256);
      ASSERT_EQ(wrap(up - shift), code);
    }
}

}  // namespace
}  // namespace orvalisx::detail::cipher
