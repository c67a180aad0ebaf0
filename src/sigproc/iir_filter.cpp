// SigProcX.IIR_Filter: a first-order low-pass by the bilinear transform, and input minus low-pass.
#include <cmath>

#include "frame/member.hpp"
#include "frame/span_args.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sigprocx_extras.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

namespace {

/// The low-pass output of one step, y(n) = b y(n-1) + a (x(n-1) + x(n)); the
/// member and the run over many samples share it, so they give the same bits.
Double lowpass_step(const detail::sigproc::IirState& iir, Double x) {
  return iir.previous_lowpass * iir.pole + (iir.previous_input + x) * iir.gain;
}

/// Whether two runs of elements share memory.
bool overlap(std::span<const Double> a, std::span<const Double> b) {
  return !a.empty() && !b.empty() && a.data() < b.data() + b.size() && b.data() < a.data() + a.size();
}

}  // namespace

Long SigProcX::IIR_Filter(Boolean init, Double x, Double frequency_cutoff, Double frequency_sample,
                          Double& lowpass, Double& highpass) {
  const Double angle_factor = state_->angle_factor;
  detail::sigproc::IirState& state = state_->iir;
  // A step over bounded values (two products and their sums) cannot fault;
  // a design divides by the caller's sample rate and is always judged.
  const bool cannot_fault =
      init != True &&
      detail::within_bound(x, state.pole, state.gain, state.previous_input, state.previous_lowpass);
  return detail::run_staged(
      cannot_fault,
      [init, x, frequency_cutoff, frequency_sample, angle_factor](auto check, detail::sigproc::IirState& iir,
                                                                  Double& low, Double& high) -> Long {
        // The trap: a fault returns its number, with nothing stored after it.
        try {
          if (init == True) {
            // Design: w = 2 * angle factor * fc / fs, b = cos w / (1 + sin w),
            // a = (1 - b) / 2; the output starts at the input.
            iir.angle = check(((angle_factor + angle_factor) * frequency_cutoff) / frequency_sample);
            iir.pole = check(std::cos(iir.angle) / (std::sin(iir.angle) + 1.0));
            iir.gain = check((1.0 - iir.pole) / 2.0);
            low = x;
            high = x;
            iir.previous_lowpass = low;
            iir.previous_input = x;
          } else {
            low = check(lowpass_step(iir, x));
            high = check(x - low);
            // The history reads the caller's variable back, as stored.
            iir.previous_lowpass = low;
            iir.previous_input = x;
          }
          return 0;
        } catch (const RuntimeError& error) {
          return error.number();
        }
      },
      state, lowpass, highpass);
}

Long iir_filter_samples(SigProcX& filter, Boolean init, std::span<const Double> x, Double frequency_cutoff,
                        Double frequency_sample, std::span<Double> lowpass, std::span<Double> highpass) {
  detail::run_member([&] {
    detail::require_elements(lowpass.size(), static_cast<std::int64_t>(x.size()));
    detail::require_elements(highpass.size(), static_cast<std::int64_t>(x.size()));
  });
  detail::sigproc::IirState& state = filter.state_->iir;
  // Outputs that share memory read their stores back, as the member does; they take its way alone.
  const bool outputs_apart = !overlap(lowpass, highpass);
  std::size_t i = 0;
  while (i < x.size()) {
    // The fault-free steps (sigprocx_extras.hpp) keep the history in registers
    // across samples; the member runs only where its own test would judge.
    detail::sigproc::IirState iir = state;
    const bool designing = i == 0 && init == True;
    if (outputs_apart && !designing && detail::within_bound(iir.pole, iir.gain, iir.previous_input)) {
      for (; i < x.size() && detail::within_bound(x[i], iir.previous_lowpass); ++i) {
        const Double low = lowpass_step(iir, x[i]);
        lowpass[i] = low;
        highpass[i] = x[i] - low;
        iir.previous_lowpass = low;
        iir.previous_input = x[i];
      }
      state = iir;
      if (i == x.size()) break;
    }
    const Long status = filter.IIR_Filter(i == 0 ? init : False, x[i], frequency_cutoff, frequency_sample,
                                          lowpass[i], highpass[i]);
    if (status != 0) return status;
    ++i;
  }
  return 0;
}

}  // namespace orvalisx
