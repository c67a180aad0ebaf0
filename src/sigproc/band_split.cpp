// SigProcX.Data: the thread's three-band split by two exponential smoothers.
#include "frame/float_check.hpp"
#include "frame/member.hpp"
#include "frame/thread_state.hpp"
#include "orvalisx/sigprocx.hpp"

namespace orvalisx {

using detail::checked;

Long SigProcX::Data(Double x, Double& lowpass, Double& midpass, Double& highpass) {
  return detail::run_member([&] {
    detail::ThreadState& split = detail::thread_state();
    if (split.band_split_restart != False) {
      // The slow level restarts from zero, the fast one from the sample.
      split.band_split_low = 0.0;
      split.band_split_high = x;
      split.band_split_restart = False;
    } else {
      const auto low_length = static_cast<Double>(low_pass_kernal_);
      const auto high_length = static_cast<Double>(high_pass_kernal_);
      split.band_split_low =
          checked((low_length * split.band_split_low + x) / (low_length + 1.0));
      split.band_split_high =
          checked((high_length * split.band_split_high + x) / (high_length + 1.0));
    }
    lowpass = split.band_split_low;
    highpass = checked(x - split.band_split_high);
    midpass = checked(split.band_split_high - split.band_split_low);
    return Long{0};
  });
}

}  // namespace orvalisx
