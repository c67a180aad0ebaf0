// SigProcX.alpha_beta: the two-gain tracker, one measurement per call.
#include "frame/float_check.hpp"
#include "frame/member.hpp"
#include "orvalisx/sigprocx.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

using detail::checked;

Long SigProcX::alpha_beta(Double x, Double& alpha, Double& beta) {
  return detail::run_member([&] {
    detail::sigproc::TrackerState& tracker = state_->tracker;
    const Double a = alpha_gain_;
    const Double b = beta_gain_;
    tracker.measured_rate = checked(x - tracker.previous_measurement);
    tracker.previous_measurement = x;
    // The prediction (last estimate plus one step of the last rate), pulled
    // towards the measurement by alpha; then the rate towards the measured one.
    tracker.estimate = checked((tracker.rate + tracker.estimate) * (1.0 - a) + a * x);
    tracker.rate = checked(tracker.rate * (1.0 - b) + b * tracker.measured_rate);
    alpha = tracker.estimate;
    beta = tracker.rate;
    return Long{0};
  });
}

}  // namespace orvalisx
