// The one thread_local block of module state.
#include "frame/thread_state.hpp"

#include "orvalisx/views.hpp"

namespace orvalisx::detail {

namespace {

/// The block itself, built on the thread's first use and destroyed with the thread.
ThreadState& owned_state() noexcept {
  thread_local ThreadState state;
  return state;
}

}  // namespace

ThreadState& thread_state() noexcept {
  // A plain pointer needs no guard, so the usual access (a host function
  // reading xx and setting yy at every evaluation) is one thread-local load
  // instead of the guarded block's two.
  thread_local ThreadState* state = nullptr;
  if (state == nullptr) [[unlikely]]
    state = &owned_state();
  return *state;
}

const Boolean* layout_switch() noexcept { return &thread_state().is_c_code; }

}  // namespace orvalisx::detail
