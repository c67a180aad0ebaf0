// The caller's floating-point modes on the threads that take over its work, and the flags raised there back on the caller.
#ifndef ORVALISX_SRC_FRAME_FP_HAND_OVER_HPP_
#define ORVALISX_SRC_FRAME_FP_HAND_OVER_HPP_

#include <atomic>
#include <utility>

#include "frame/float_check.hpp"

namespace orvalisx::detail {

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
  FpHandOver() : modes_(fp_flags::modes()), pending_(fp_flags::pending()) {}
  ~FpHandOver() { fp_flags::raise(pending_ | raised_.load(std::memory_order_relaxed)); }
  FpHandOver(const FpHandOver&) = delete;
  FpHandOver& operator=(const FpHandOver&) = delete;

  /// work() on this thread under the caller's modes, from clear flags; the
  /// thread gets its own state back afterwards, thrown or not.
  template <class Work>
  void run(const Work& work) {
    Leave leave{*this, fp_flags::enter(modes_)};
    work();
  }

 private:
  struct Leave {
    FpHandOver& hand_over;
    decltype(fp_flags::enter(std::declval<const fp_flags::Modes&>())) own;
    ~Leave() { hand_over.collect(fp_flags::leave(own)); }
  };
  void collect(fp_flags::Flags flags) {
    if ((raised_.load(std::memory_order_relaxed) & flags) != flags) raised_.fetch_or(flags, std::memory_order_relaxed);
  }

  const fp_flags::Modes modes_;
  const fp_flags::Flags pending_;
  std::atomic<fp_flags::Flags> raised_{0};
};

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_FP_HAND_OVER_HPP_
