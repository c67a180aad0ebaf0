// The C entry points of EncryptX, over NUL-terminated UTF-8 text.
#include <orvalisx.h>

#include <cstring>
#include <string>

#include "capi/control_handle.hpp"
#include "orvalisx/encryptx.hpp"

ORVALISX_CAPI_CONTROL(encryptx, EncryptX)

using namespace orvalisx;
using namespace orvalisx::detail::capi;

extern "C" {

int32_t ox_encryptx_encrypt(ox_encryptx* handle, const char* Password, char* stringdata, size_t capacity,
                            int16_t forward, int16_t* result) {
  return c_call([&] {
    EncryptX& cipher = control_of(handle);
    // The text ends at its NUL, which must lie within capacity: nothing past
    // capacity is read, so a text without one is refused before anything else.
    const void* end = std::memchr(text_arg(stringdata), '\0', capacity);
    if (end == nullptr)
      raise_error(err::subscript, "the text has no NUL within its " + std::to_string(capacity) + " bytes");
    std::string text(stringdata, static_cast<std::size_t>(static_cast<const char*>(end) - stringdata));
    Boolean replaced = cipher.encrypt(std::string(text_arg(Password)), text, forward);
    if (replaced != False) {
      if (text.size() >= capacity)
        raise_error(err::subscript, "the text needs " + std::to_string(text.size() + 1) + " bytes");
      std::memcpy(stringdata, text.c_str(), text.size() + 1);
    }
    set_result(result, replaced);
  });
}

}  // extern "C"
