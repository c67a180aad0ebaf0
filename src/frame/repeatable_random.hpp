// The repeatable pseudo-random generator: SplitMix64 behind reset, randomize and next.
#ifndef ORVALISX_SRC_FRAME_REPEATABLE_RANDOM_HPP_
#define ORVALISX_SRC_FRAME_REPEATABLE_RANDOM_HPP_

#include <cstdint>

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// A repeatable generator of reals in [0, 1). The state is one 64-bit word
/// advanced as in SplitMix64 (Steele, Lea and Flood, "Fast splittable
/// pseudorandom number generators", 2014): each step adds the golden-ratio
/// gamma to the state and passes the sum through the 64-bit finalizer.
/// A value is the top 53 bits of a step's output times 2^-53, so every value
/// is a multiple of 2^-53 in [0, 1).
///
/// The same operations always give the same values; cipher texts depend on
/// this sequence, so it must never change.
class RepeatableRandom {
 public:
  /// Starts from state 0, the state of a thread that has not drawn yet.
  constexpr RepeatableRandom() = default;
  /// Starts from a given raw state.
  constexpr explicit RepeatableRandom(std::uint64_t state) : state_(state) {}

  /// Reset with x: for x < 0 the state becomes one that depends on x alone
  /// (distinct for distinct x); otherwise nothing restarts. Either way the
  /// next value is drawn and returned.
  constexpr Double reset(Long x) {
    if (x < 0) state_ = finalize(static_cast<std::uint64_t>(static_cast<std::int64_t>(x)));
    return next();
  }

  /// Mixes n into the state: the same n always changes a given state the same
  /// way, and distinct states stay distinct.
  constexpr void randomize(Long n) {
    const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(n));
    state_ = finalize(state_ ^ finalize(bits + kGamma));
  }

  /// The next value of the sequence, in [0, 1).
  constexpr Double next() { return static_cast<Double>(next_bits() >> 11) * 0x1p-53; }

  /// The next raw 64-bit output (SplitMix64's own output).
  constexpr std::uint64_t next_bits() {
    state_ += kGamma;
    return finalize(state_);
  }

 private:
  static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15u;

  /// SplitMix64's output function, a bijection of 64-bit words.
  static constexpr std::uint64_t finalize(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  std::uint64_t state_ = 0;
};

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_REPEATABLE_RANDOM_HPP_
