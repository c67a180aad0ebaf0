// The per-instance state of a SigProcX: filter histories, second derivatives, tracker.
#ifndef ORVALISX_SRC_SIGPROC_STATE_HPP_
#define ORVALISX_SRC_SIGPROC_STATE_HPP_

#include <array>

#include "orvalisx/types.hpp"
#include "sigproc/delay_line.hpp"
#include "sigproc/second_derivatives.hpp"

namespace orvalisx::detail::sigproc {

/// IIR_Filter's design and history.
struct IirState {
  Double gain = 0.0;   // a
  Double pole = 0.0;   // b
  Double angle = 0.0;  // w, needed only while designing
  Double previous_input = 0.0;
  Double previous_lowpass = 0.0;
};

/// The highest index of the FIR kernel, scratch and ring arrays.
inline constexpr Long kFirLastIndex = 512;
static_assert(2 * DelayLine::kLongest <= kFirLastIndex + 1, "the ring of the longest filter fits the arrays");

/// FIR_Filter's taps and sample ring.
struct FirState {
  using Array = std::array<Double, kFirLastIndex + 1>;
  Array kernel{};
  Array scratch{};  // imaginary parts of the kernel transform; zero after each design
  Array ring{};     // the first 2n slots hold the last 2n samples
  DelayLine line;   // the ring again, laid out for the steps of the design's length
  Double weight_sum = 0.0;
  Long write_position = 0;  // the slot the next sample goes to
  Boolean ring_full = False;
  /// True while every kernel value and ring slot is within the frame's bound
  /// and the weight sum is a divisor within it, so that a step over a sample
  /// within the bound cannot fault. Set by a design, cleared by the first
  /// sample outside the bound.
  bool bounded = false;
};

/// alpha_beta's estimates.
struct TrackerState {
  Double estimate = 0.0;
  Double rate = 0.0;
  Double previous_measurement = 0.0;
  Double measured_rate = 0.0;
};

struct State {
  /// The angle factor of IIR_Filter's design: 3.14152927, deliberately not pi.
  const Double angle_factor = 3.14152927;
  IirState iir;
  FirState fir;
  TrackerState tracker;
  SecondDerivatives second_derivatives;
};

}  // namespace orvalisx::detail::sigproc

#endif  // ORVALISX_SRC_SIGPROC_STATE_HPP_
