// The C interface's thread_local block, built at a thread's first C call.
#include "capi/call_state.hpp"

namespace orvalisx::detail::capi {

constinit thread_local CallState* current_call_state = nullptr;

CallState& first_call_state() noexcept {
  thread_local CallState state;
  current_call_state = &state;
  return state;
}

}  // namespace orvalisx::detail::capi
