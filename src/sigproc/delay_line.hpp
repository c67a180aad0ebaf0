// FIR_Filter's delay line: the ring's samples laid out so that the tap sum is one ascending pass.
#ifndef ORVALISX_SRC_SIGPROC_DELAY_LINE_HPP_
#define ORVALISX_SRC_SIGPROC_DELAY_LINE_HPP_

#include <array>
#include <cstddef>

#include "orvalisx/face_rules.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail::sigproc {

/// The 2n slots of a ring, each kept four times: twice forwards (slot m at m
/// and m + 2n) and twice backwards (slot m at 2n - 1 - m and 4n - 1 - m). From
/// the oldest slot p, the samples p + i and p - i that tap i weighs (both
/// wrapping within the ring) are then element i of two contiguous runs, and
/// the tap sum is one pass with no wrap to test.
class DelayLine {
 public:
  /// The longest filter a design accepts.
  static constexpr Long kLongest = faces::kMaxFirWeights;

  /// Serves the rings of filters of n taps (n at most kLongest), from the
  /// next step on, which copies the ring in.
  void serve(Long n) {
    length_ = n;
    current_ = false;
  }

  /// Keeps the line in step with a ring whose slot `slot` has just received
  /// x in a filter step of n taps; true when the line then holds that ring.
  /// A step of another length leaves the line behind (its ring slots may
  /// change), and the next step of the line's length copies the ring in again.
  bool follow(const Double* ring, Long n, Long slot, Double x) {
    if (n != length_ || length_ == 0) {
      current_ = false;
      return false;
    }
    if (current_) [[likely]] {
      put(slot, x);
    } else {
      for (Long m = 0; m < 2 * n; ++m) put(m, ring[m]);
      current_ = true;
    }
    return true;
  }

  /// y over the taps from the oldest slot on: for i ascending,
  /// y := (ring[oldest + i] taps[i] + y) + ring[oldest - i] taps[i], the
  /// indices wrapping within the ring; four taps a round (a design's length
  /// is a power of two). The samples are loaded one by one: a vector load
  /// over slots that the last few steps wrote cannot take them from the
  /// pending stores and waits for them to retire, which made the step 2.5
  /// times slower than these scalar loads.
  [[gnu::always_inline]] Double tap_sum(const Double* taps, Long oldest) const {
    const auto n = static_cast<std::size_t>(length_);
    // Sample oldest + i runs forwards from the oldest slot, sample oldest - i
    // forwards in the backward copy from slot 2n - 1 - oldest.
    const Double* newer = forward_.data() + oldest;
    const Double* older = backward_.data() + (2 * n - 1 - static_cast<std::size_t>(oldest));
    Double y = 0.0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      y = (newer[i] * taps[i] + y) + older[i] * taps[i];
      y = (newer[i + 1] * taps[i + 1] + y) + older[i + 1] * taps[i + 1];
      y = (newer[i + 2] * taps[i + 2] + y) + older[i + 2] * taps[i + 2];
      y = (newer[i + 3] * taps[i + 3] + y) + older[i + 3] * taps[i + 3];
    }
    for (; i < n; ++i) y = (newer[i] * taps[i] + y) + older[i] * taps[i];
    return y;
  }

 private:
  /// Records sample x in ring slot `slot` (0 to 2n - 1) in all four places.
  void put(Long slot, Double x) {
    const auto m = static_cast<std::size_t>(slot);
    const auto size = static_cast<std::size_t>(2 * length_);
    forward_[m] = x;
    forward_[m + size] = x;
    backward_[size - 1 - m] = x;
    backward_[2 * size - 1 - m] = x;
  }

  Long length_ = 0;       // n; 0 before the first design
  bool current_ = false;  // whether the line holds the ring as it is
  std::array<Double, 4 * kLongest> forward_{};
  std::array<Double, 4 * kLongest> backward_{};
};

}  // namespace orvalisx::detail::sigproc

#endif  // ORVALISX_SRC_SIGPROC_DELAY_LINE_HPP_
