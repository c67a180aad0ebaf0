// The one thread_local block of module state.
#include "frame/thread_state.hpp"

#include "orvalisx/views.hpp"

namespace orvalisx::detail {

ThreadState& thread_state() noexcept {
  thread_local ThreadState state;
  return state;
}

const Boolean* layout_switch() noexcept { return &thread_state().is_c_code; }

}  // namespace orvalisx::detail
