// The frame's per-thread state: the layout switch and the evaluation cells, shared by every component on a
// thread.
#ifndef ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
#define ORVALISX_SRC_FRAME_THREAD_STATE_HPP_

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// Zero when a thread first touches the library; lives as long as the
/// thread. Each component keeps its own per-thread state in its own
/// directory; these are the items every component shares.
struct ThreadState {
  /// The layout switch: exactly True for row-major (C) two-dimensional arrays.
  Boolean is_c_code = False;
  /// The evaluation cells: the abscissa a host function reads (xx) and the
  /// value it reports (yy), shared by LeastSqX and RootX.
  Double eval_x = 0.0;
  Double eval_y = 0.0;
};

/// The thread's block. Its type is trivial and its initial value constant,
/// so no access needs a guard: thread_state() is one thread-local address in
/// line (a host function reads xx and sets yy at every evaluation of a
/// search).
extern constinit thread_local ThreadState thread_cells;

/// The thread's block.
inline ThreadState& thread_state() noexcept { return thread_cells; }

/// item, a thread_local of this library, by an address computed once. In
/// position-independent code each use of a thread_local may cost a call of
/// __tls_get_addr, and the compiler redoes that call rather than keep the
/// address across a member's stages; the empty asm makes the address a
/// plain pointer to it, kept in a register like any other.
template <class T>
[[gnu::always_inline]] inline T& held_address(T& item) noexcept {
  T* address = &item;
  asm("" : "+r"(address));
  return *address;
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
