// The per-thread module state shared by every component on a thread.
#ifndef ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
#define ORVALISX_SRC_FRAME_THREAD_STATE_HPP_

#include <array>
#include <string>
#include <vector>

#include "frame/repeatable_random.hpp"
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

/// Zero when a thread first touches the library (the fit's iteration count:
/// -1, not known); lives as long as the thread.
struct ThreadState {
  /// The layout switch: exactly True for row-major (C) two-dimensional arrays.
  Boolean is_c_code = False;
  /// The evaluation cells: the abscissa a host function reads (xx) and the
  /// value it reports (yy), shared by LeastSqX and RootX.
  Double eval_x = 0.0;
  Double eval_y = 0.0;
  /// The generator EncryptX draws its shifts from; each encrypt call restarts
  /// it from the key, and it continues from where the last call left it.
  RepeatableRandom cipher_random;
  /// SigProcX.Data's three-band split, shared by every SigProcX of the
  /// thread: the slow and fast levels, and the flag that makes the next
  /// Data call restart them (set by a new SigProcX and by Init_Filter).
  Double band_split_low = 0.0;
  Double band_split_high = 0.0;
  Boolean band_split_restart = False;
  /// The scratch matrix KalmanFtX hands to Kestrum's matrix_invert: 20 x 20,
  /// element (i, j) at i + 20 * j. Positions outside the block inverted last
  /// keep what earlier inversions left.
  std::array<Double, 400> invert_scratch{};
  /// The fitted model shared by every LeastSqX on the thread.
  FitWorkspace fit;
  /// The iterations the library reported for the thread's last FitData: 0
  /// when that call ended before the library fitted anything, -1 before the
  /// first fit or when the library does not report them.
  Long fit_iterations = -1;
  /// FFTX: the Welch weights of the last window length tabled on this thread
  /// (they depend on the length only, so they are computed once per length).
  Long welch_points = 0;
  std::vector<Double> welch_weights;
  /// The thread's own limit on the threads of its calls (1 to 256), or 0
  /// when the process setting applies (set_thread_max_threads).
  Long own_max_threads = 0;
  /// The C interface: the number a host function passed to ox_raise, the
  /// description of the last failed call, and the last String it handed out.
  Long capi_raised = 0;
  std::string capi_error;
  std::string capi_text;
};

/// The thread's block once the thread has used it, nullptr before. A plain
/// pointer needs no initialisation guard, so thread_state() is one
/// thread-local load in line (a host function reads xx and sets yy at every
/// evaluation of a search).
extern constinit thread_local ThreadState* current_thread_state;

/// Builds the thread's block on its first use (destroyed with the thread).
ThreadState& first_thread_state() noexcept;

/// The thread's block.
inline ThreadState& thread_state() noexcept {
  ThreadState* state = current_thread_state;
  if (state == nullptr) [[unlikely]]
    state = &first_thread_state();
  return *state;
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_THREAD_STATE_HPP_
