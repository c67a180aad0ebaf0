// SigProcX.IIR_Filter: a first-order low-pass by the bilinear transform, and input minus low-pass.
#include <cmath>

#include "frame/member.hpp"
#include "orvalisx/sigprocx.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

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
          } else {
            // y(n) = b y(n-1) + a (x(n-1) + x(n)).
            low = check(iir.previous_lowpass * iir.pole + (iir.previous_input + x) * iir.gain);
            high = check(x - low);
          }
          // The history reads the caller's variable back, as stored.
          iir.previous_lowpass = low;
          iir.previous_input = x;
          return 0;
        } catch (const RuntimeError& error) {
          return error.number();
        }
      },
      state, lowpass, highpass);
}

}  // namespace orvalisx
