// SigProcX.alpha_beta: the two-gain tracker, one measurement per call.
#include "frame/member.hpp"
#include "orvalisx/sigprocx.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

Long SigProcX::alpha_beta(Double x, Double& alpha, Double& beta) {
  const Double a = alpha_gain_;
  const Double b = beta_gain_;
  detail::sigproc::TrackerState& tracker = state_->tracker;
  // Products of two bounded values and their sums cannot fault.
  const bool cannot_fault =
      detail::within_bound(x, a, b, tracker.estimate, tracker.rate, tracker.previous_measurement);
  return detail::run_staged(
      cannot_fault,
      [x, a, b](auto check, detail::sigproc::TrackerState& tracker, Double& estimate_out, Double& rate_out) {
        tracker.measured_rate = check(x - tracker.previous_measurement);
        tracker.previous_measurement = x;
        // The prediction (last estimate plus one step of the last rate), pulled
        // towards the measurement by alpha; then the rate towards the measured one.
        tracker.estimate = check((tracker.rate + tracker.estimate) * (1.0 - a) + a * x);
        tracker.rate = check(tracker.rate * (1.0 - b) + b * tracker.measured_rate);
        estimate_out = tracker.estimate;
        rate_out = tracker.rate;
        return Long{0};
      },
      tracker, alpha, beta);
}

}  // namespace orvalisx
