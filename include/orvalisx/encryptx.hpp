// EncryptX: a password-keyed text cipher that works in place.
#ifndef ORVALISX_ENCRYPTX_HPP_
#define ORVALISX_ENCRYPTX_HPP_

#include <string>

#include "orvalisx/control.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// Shifts each character's code page 1252 code by an amount drawn from a
/// sequence started from the key's code sum, the key itself enciphered in
/// front of the text. This is obfuscation for casual text, not encryption:
/// the key sum alone determines the shifts.
/// EncryptX has no properties and saves nothing.
class ORVALISX_API EncryptX : public Control {
 public:
  /// The "created" event; the control belongs to container (default: the thread's own).
  explicit EncryptX(Container& container = StandaloneContainer::for_thread());

  /// Enciphers stringdata with Password when forward is non-zero, deciphers
  /// it when forward is 0, in place. The cipher text of an m-character text
  /// has L + m characters for a key of L characters. Deciphering checks the
  /// enciphered key in front against Password, without regard to letter case.
  /// Returns True when stringdata was replaced, and False, with stringdata
  /// unchanged, when the key check fails, the text is shorter than the key,
  /// the key's code sum exceeds the Long range, or the key or the text holds a
  /// character outside the code page.
  Boolean encrypt(String Password, String& stringdata, Boolean forward);

  /// The same over UTF-8 text: converts both strings to 16-bit text, runs the
  /// cipher, and converts the result back. Invalid UTF-8 in either gives False
  /// with stringdata unchanged.
  Boolean encrypt(std::string Password, std::string& stringdata, Boolean forward);
};

}  // namespace orvalisx

#endif  // ORVALISX_ENCRYPTX_HPP_
