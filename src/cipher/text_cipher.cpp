// The text cipher: key sum, generator restart, key check and the shifted text.
#include "cipher/text_cipher.hpp"

#include <utility>

#include "cipher/code_page.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::detail::cipher {

namespace {

/// The code of text[i]; error 5 past the end or when the code page has none.
Long code_at(std::u16string_view text, std::size_t i) {
  if (i >= text.size()) raise_error(err::invalid_call);
  int code = code_of(text[i]);
  if (code < 0) raise_error(err::invalid_call);
  return code;
}

/// The sum of the key's codes, added in a Long.
Long key_sum(std::u16string_view key) {
  Long sum = 0;
  for (std::size_t j = 0; j < key.size(); ++j)
    if (__builtin_add_overflow(sum, code_at(key, j), &sum)) raise_error(err::overflow);
  return sum;
}

/// Writes the characters of source, each shifted up (forward) or down, to out.
void shift_into(char16_t* out, std::u16string_view source, bool forward, RepeatableRandom& random) {
  for (std::size_t i = 0; i < source.size(); ++i) {
    Long shift = shift_of(random.next());
    Long code = code_at(source, i);
    out[i] = char_of(wrap(forward ? code + shift : code - shift));
  }
}

}  // namespace

bool encrypt_text(std::u16string_view key, String& text, bool forward, RepeatableRandom& random) {
  // Start the sequence from the key sum. A key sum of 0 (an empty key) starts
  // from the fixed initial state, so that the same empty key deciphers again.
  const Long sum = key_sum(key);
  if (sum > 0)
    random.reset(-sum);
  else
    random = RepeatableRandom{};
  random.randomize(sum);

  String out;
  if (forward) {
    // The key is enciphered in front of the text, from the same sequence.
    out.resize(key.size() + text.size());
    shift_into(out.data(), key, true, random);
    shift_into(out.data() + key.size(), text, true, random);
  } else {
    // The key check: the first key.size() characters decipher to the key,
    // letter case aside. Every shift is drawn before the comparison.
    bool same = true;
    for (std::size_t j = 0; j < key.size(); ++j) {
      Long shift = shift_of(random.next());
      std::uint8_t code = wrap(code_at(text, j) - shift);
      same = same && fold_code(code) == fold_code(static_cast<std::uint8_t>(code_at(key, j)));
    }
    if (!same) return false;
    out.resize(text.size() - key.size());
    shift_into(out.data(), std::u16string_view(text).substr(key.size()), false, random);
  }
  text = std::move(out);
  return true;
}

}  // namespace orvalisx::detail::cipher
