// LeastSqX's per-thread state: the fitted model every LeastSqX on a thread shares, and the last fit's
// iterations.
#ifndef ORVALISX_SRC_LEASTSQ_FIT_WORKSPACE_HPP_
#define ORVALISX_SRC_LEASTSQ_FIT_WORKSPACE_HPP_

#include <array>

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// The fit state of LeastSqX: the model's coefficients, which of them a fit
/// adjusts, the basis values and standard deviations, and the last fit's
/// chi-square and counts. Slots are 1-based as the companion library reads
/// them. Zero when a thread first uses it; lives as long as the thread.
struct FitWorkspace {
  std::array<Double, 101> coef_table{};
  std::array<Long, 101> fit_flags{};
  std::array<Double, 5001> basis_table{};
  Double chi_square = 0.0;
  Long coef_count = 0;
  Long point_count = 0;
};

/// The thread's fit state (trivial and zero: an access needs no guard).
extern constinit thread_local FitWorkspace thread_fit;

/// The iterations the library reported for the thread's last FitData: 0
/// when that call ended before the library fitted anything, -1 before the
/// first fit or when the library does not report them. Apart from the
/// workspace, which stays all zero and so takes no room in the library's
/// initialised data.
extern constinit thread_local Long thread_fit_iterations;

inline FitWorkspace& fit_workspace() noexcept { return thread_fit; }

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_LEASTSQ_FIT_WORKSPACE_HPP_
