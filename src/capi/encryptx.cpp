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
    std::string text(text_arg(stringdata));
    Boolean replaced = ref(handle).encrypt(std::string(text_arg(Password)), text, forward);
    if (replaced != False) {
      if (text.size() >= capacity)
        raise_error(err::subscript, "the text needs " + std::to_string(text.size() + 1) + " bytes");
      std::memcpy(stringdata, text.c_str(), text.size() + 1);
    }
    set_result(result, replaced);
  });
}

}  // extern "C"
