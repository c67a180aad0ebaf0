// The per-thread module state shared by every component on a thread.
#ifndef ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
#define ORVALISX_SRC_FRAME_THREAD_STATE_HPP_

#include <vector>

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// Zero when a thread first touches the library; lives as long as the thread.
struct ThreadState {
  /// The layout switch: exactly True for row-major (C) two-dimensional arrays.
  Boolean is_c_code = False;
  /// The evaluation cells: the abscissa a host function reads (xx) and the
  /// value it reports (yy), shared by LeastSqX and RootX.
  Double eval_x = 0.0;
  Double eval_y = 0.0;
  /// FFTX: the Welch weights of the last window length tabled on this thread
  /// (they depend on the length only, so they are computed once per length).
  Long welch_points = 0;
  std::vector<Double> welch_weights;
};

ThreadState& thread_state() noexcept;

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
