// The per-thread module state shared by every component on a thread.
#ifndef ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
#define ORVALISX_SRC_FRAME_THREAD_STATE_HPP_

#include <array>

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// The fit state of LeastSqX: the model's coefficients, which of them a fit
/// adjusts, the basis values and standard deviations, and the last fit's
/// chi-square and counts. Slots are 1-based as the companion library reads them.
struct FitWorkspace {
  std::array<Double, 101> coef_table{};
  std::array<Long, 101> fit_flags{};
  std::array<Double, 5001> basis_table{};
  Double chi_square = 0.0;
  Long coef_count = 0;
  Long point_count = 0;
};

/// Zero when a thread first touches the library; lives as long as the thread.
struct ThreadState {
  /// The layout switch: exactly True for row-major (C) two-dimensional arrays.
  Boolean is_c_code = False;
  /// The evaluation cells: the abscissa a host function reads (xx) and the
  /// value it reports (yy), shared by LeastSqX and RootX.
  Double eval_x = 0.0;
  Double eval_y = 0.0;
  /// The fitted model shared by every LeastSqX on the thread.
  FitWorkspace fit;
};

ThreadState& thread_state() noexcept;

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
