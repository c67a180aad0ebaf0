// The per-thread module state shared by every component on a thread.
#ifndef ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
#define ORVALISX_SRC_FRAME_THREAD_STATE_HPP_

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// Zero when a thread first touches the library; lives as long as the thread.
struct ThreadState {
  /// The layout switch: exactly True for row-major (C) two-dimensional arrays.
  Boolean is_c_code = False;
};

ThreadState& thread_state() noexcept;

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
