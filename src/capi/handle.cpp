// The refusal of a handle that is not a live one of the expected type.
#include "capi/handle.hpp"

#include <string>

namespace orvalisx::detail::capi {

void refuse_handle(const void* handle, const void* tag, const char* name) {
  if (handle == nullptr) raise_error(err::invalid_call, "a required pointer is NULL");
  if (tag == destroyed_tag()) raise_error(err::invalid_call, std::string("the ") + name + " was destroyed");
  if (tag == thread_ended_tag())
    raise_error(err::invalid_call, std::string("the thread that owned this ") + name + " has ended");
  raise_error(err::invalid_call, std::string("the handle is not an ") + name);
}

}  // namespace orvalisx::detail::capi
