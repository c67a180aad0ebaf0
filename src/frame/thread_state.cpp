// The one thread_local block of module state.
#include "frame/thread_state.hpp"

#include "orvalisx/views.hpp"

namespace orvalisx::detail {

constinit thread_local ThreadState* current_thread_state = nullptr;

ThreadState& first_thread_state() noexcept {
  thread_local ThreadState state;
  current_thread_state = &state;
  return state;
}

const Boolean* layout_switch() noexcept { return &thread_state().is_c_code; }

}  // namespace orvalisx::detail
