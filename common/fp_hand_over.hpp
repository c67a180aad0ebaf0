// Work handed to other threads under the caller's floating-point modes, the flags raised there set back on
// the caller.
#ifndef ORVALISX_COMMON_FP_HAND_OVER_HPP_
#define ORVALISX_COMMON_FP_HAND_OVER_HPP_

#include <atomic>

#include "common/fp_state.hpp"

namespace orvalisx::common {

/// Floating-point state is per thread: work that a pool thread does for a
/// caller would run under that thread's modes, and the flags it raises
/// would stay there. Made on the calling thread before its work is handed
/// out, a hand-over runs each piece under the caller's modes (run(), on
/// whichever thread takes the piece up, the caller's own included) and, on
/// the calling thread once every piece is done, sets there the flags the
/// pieces raised, beside the caller's own pending ones (which oneTBB's
/// switch of modes around its tasks may have cleared): as if the caller
/// had done the work itself.
class FpHandOver {
 public:
  FpHandOver() : modes_(fp_state::modes()), pending_(fp_state::pending()) {}
  ~FpHandOver() { fp_state::raise(pending_ | raised_.load(std::memory_order_relaxed)); }
  FpHandOver(const FpHandOver&) = delete;
  FpHandOver& operator=(const FpHandOver&) = delete;

  /// work() on this thread under the caller's modes, from clear flags; the
  /// thread gets its own state back afterwards, thrown or not.
  template <class Work>
  void run(const Work& work) {
    Leave leave{*this, fp_state::enter(modes_)};
    work();
  }

 private:
  struct Leave {
    FpHandOver& hand_over;
    fp_state::Modes own;
    ~Leave() { hand_over.collect(fp_state::leave(own)); }
  };
  void collect(fp_state::Flags flags) {
    if ((raised_.load(std::memory_order_relaxed) & flags) != flags)
      raised_.fetch_or(flags, std::memory_order_relaxed);
  }

  const fp_state::Modes modes_;
  const fp_state::Flags pending_;
  std::atomic<fp_state::Flags> raised_{0};
};

}  // namespace orvalisx::common

#endif  // ORVALISX_COMMON_FP_HAND_OVER_HPP_
