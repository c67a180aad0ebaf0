// Fuzzer: EncryptX::encrypt in both directions, over 16-bit and UTF-8 text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvalisx/encryptx.hpp"

namespace {

using namespace orvalisx;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_encrypt: %s\n", what);
  std::abort();
}

std::u16string units_of(const std::string& bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  return units;
}

/// One call: False leaves the text unchanged; an enciphering that succeeds
/// deciphers back to the text with the same key.
template <class Text>
void check(EncryptX& cipher, const Text& key, const Text& original, bool forward) {
  Text text = original;
  const Boolean done = cipher.encrypt(key, text, forward ? True : False);
  if (done != True && done != False) fail("encrypt returned neither True nor False");
  if (done == False) {
    if (text != original) fail("a refused call changed the text");
    return;
  }
  if (!forward) return;
  if constexpr (std::is_same_v<Text, std::u16string>)
    if (text.size() != key.size() + original.size()) fail("the cipher text is not key + text long");
  if (cipher.encrypt(key, text, False) != True) fail("a fresh cipher text did not decipher");
  if (text != original) fail("deciphering did not give the text back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider in(bytes, size);
  const bool wide = in.ConsumeBool();
  const bool forward = in.ConsumeBool();
  const std::string key = in.ConsumeRandomLengthString(64);
  const std::string text = in.ConsumeRemainingBytesAsString();
  EncryptX cipher;
  if (wide) check(cipher, units_of(key), units_of(text), forward);
  else check(cipher, key, text, forward);
  return 0;
}
