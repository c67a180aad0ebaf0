// The C interface's per-thread state: a host function's ox_raise, the last failure's words, the last String
// out.
#ifndef ORVALISX_SRC_CAPI_CALL_STATE_HPP_
#define ORVALISX_SRC_CAPI_CALL_STATE_HPP_

#include <string>

#include "orvalisx/types.hpp"

namespace orvalisx::detail::capi {

/// Empty when a thread first calls the C interface; lives as long as the
/// thread.
struct CallState {
  /// The number a host function passed to ox_raise (0: none).
  Long raised = 0;
  /// The description of the thread's last failed call (ox_last_error_description).
  std::string error;
  /// The text of the last String a call handed out.
  std::string text;
};

/// The thread's block once the thread has used it, nullptr before. A plain
/// pointer needs no initialisation guard, so call_state() is one
/// thread-local load in line (every C call clears the description).
extern constinit thread_local CallState* current_call_state;

/// Builds the thread's block on its first use (destroyed with the thread).
CallState& first_call_state() noexcept;

/// The thread's block.
inline CallState& call_state() noexcept {
  CallState* state = current_call_state;
  if (state == nullptr) [[unlikely]]
    state = &first_call_state();
  return *state;
}

}  // namespace orvalisx::detail::capi

#endif  // ORVALISX_SRC_CAPI_CALL_STATE_HPP_
