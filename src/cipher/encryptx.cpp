// EncryptX: the trapped encrypt members over 16-bit and UTF-8 text.
#include "orvalisx/encryptx.hpp"

#include "cipher/text_cipher.hpp"
#include "frame/member.hpp"
#include "frame/repeatable_random.hpp"
#include "frame/utf.hpp"

namespace orvalisx {

namespace {

/// The generator EncryptX draws its shifts from, one per thread: each
/// encrypt call restarts it from the key, and it continues from where the
/// thread's last call left it.
constinit thread_local detail::RepeatableRandom cipher_random;

}  // namespace

EncryptX::EncryptX(Container& container) : Control("EncryptX", container) {}

Boolean EncryptX::encrypt(String Password, String& stringdata, Boolean forward) {
  return detail::run_trapped(False, [&]() -> Boolean {
    bool replaced = detail::cipher::encrypt_text(Password, stringdata, forward != 0, cipher_random);
    return replaced ? True : False;
  });
}

Boolean EncryptX::encrypt(std::string Password, std::string& stringdata, Boolean forward) {
  return detail::run_trapped(False, [&]() -> Boolean {
    std::optional<String> key = detail::utf8_to_utf16(Password);
    std::optional<String> text = detail::utf8_to_utf16(stringdata);
    if (!key || !text) return False;
    if (!detail::cipher::encrypt_text(*key, *text, forward != 0, cipher_random)) return False;
    // The cipher writes code-page characters only, none a surrogate.
    stringdata = *detail::utf16_to_utf8(*text);
    return True;
  });
}

}  // namespace orvalisx
