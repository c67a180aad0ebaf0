// SigProcX.IIR_Filter: a first-order low-pass by the bilinear transform, and input minus low-pass.
#include <cmath>

#include "frame/float_check.hpp"
#include "orvalisx/sigprocx.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

using detail::checked;

Long SigProcX::IIR_Filter(Boolean init, Double x, Double frequency_cutoff, Double frequency_sample,
                          Double& lowpass, Double& highpass) {
  detail::FpGuard guard;
  try {
    detail::sigproc::IirState& iir = state_->iir;
    if (init == True) {
      // Design: w = 2 * angle factor * fc / fs, b = cos w / (1 + sin w), a = (1 - b) / 2;
      // the output starts at the input.
      const Double angle_factor = state_->angle_factor;
      iir.angle = checked(((angle_factor + angle_factor) * frequency_cutoff) / frequency_sample);
      iir.pole = checked(std::cos(iir.angle) / (std::sin(iir.angle) + 1.0));
      iir.gain = checked((1.0 - iir.pole) / 2.0);
      lowpass = x;
      highpass = x;
    } else {
      // y(n) = b y(n-1) + a (x(n-1) + x(n)).
      lowpass = checked(iir.previous_lowpass * iir.pole + (iir.previous_input + x) * iir.gain);
      highpass = checked(x - lowpass);
    }
    iir.previous_lowpass = lowpass;
    iir.previous_input = x;
    return 0;
  } catch (const RuntimeError& error) {
    return error.number();
  }
}

}  // namespace orvalisx
