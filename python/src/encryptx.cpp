// EncryptX for Python: the text cipher on str, returning the new text.
#include <tuple>

#include "bindings.hpp"

namespace orvalisx::python {

void bind_encryptx(py::module_& m) {
  auto cls = bind_control<EncryptX>(m, "EncryptX",
                                    "A password-keyed text cipher for casual text. It is obfuscation, not "
                                    "encryption: never use it to protect secrets.");
  cls.def(
      "encrypt",
      [](Hosted<EncryptX>& cipher, std::string Password, std::string stringdata,
         BooleanArg<"forward"> forward) {
        const Boolean replaced =
            without_gil([&] { return cipher.encrypt(std::move(Password), stringdata, forward.value); });
        return std::make_tuple(replaced, std::move(stringdata));
      },
      py::arg("Password"), py::arg("stringdata"), py::arg("forward"),
      "Enciphers stringdata with Password when forward is true (non-zero), deciphers it when 0. Returns "
      "(result, text): result True (-1) with the new text, or False (0) with stringdata unchanged (wrong "
      "key, text shorter than the key, a character outside code page 1252).");
}

}  // namespace orvalisx::python
