// SigProcX.Data: the thread's three-band split by two exponential smoothers, and a split of one's own.
#include "sigproc/band_split.hpp"

#include <utility>

#include "frame/member.hpp"
#include "frame/thread_state.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sigprocx_extras.hpp"

namespace orvalisx {

namespace detail::sigproc {

constinit thread_local ThreadBandSplit thread_band_split;

}  // namespace detail::sigproc

Long SigProcX::Data(Double x, Double& lowpass, Double& midpass, Double& highpass) {
  const auto low_length = static_cast<Double>(low_pass_kernal_);
  const auto high_length = static_cast<Double>(high_pass_kernal_);
  detail::sigproc::ThreadBandSplit& split = detail::held_address(detail::sigproc::thread_band_split);
  // With lengths of at least 0 the divisors are at least 1; over bounded
  // levels and samples no result can fault.
  const bool cannot_fault =
      low_pass_kernal_ >= 0 && high_pass_kernal_ >= 0 && detail::within_bound(x, split.low, split.high);
  // The outputs are listed in the order they are stored: low, high, mid.
  return detail::run_staged(
      cannot_fault,
      [x, low_length, high_length](auto check, Double& low, Double& high, Boolean& restart, Double& low_out,
                                   Double& high_out, Double& mid_out) {
        if (restart != False) {
          // The slow level restarts from zero, the fast one from the sample.
          low = 0.0;
          high = x;
          restart = False;
        } else {
          low = check((low_length * low + x) / (low_length + 1.0));
          high = check((high_length * high + x) / (high_length + 1.0));
        }
        low_out = low;
        high_out = check(x - high);
        mid_out = check(high - low);
        return Long{0};
      },
      split.low, split.high, split.restart, lowpass, highpass, midpass);
}

}  // namespace orvalisx

namespace orvalisx {

namespace {

/// Exchanges the thread's band split with split.
void exchange_with_thread(BandSplit& split) noexcept {
  detail::sigproc::ThreadBandSplit& thread = detail::sigproc::thread_band_split;
  std::swap(thread.low, split.low);
  std::swap(thread.high, split.high);
  std::swap(thread.restart, split.restart);
}

}  // namespace

OwnBandSplit::OwnBandSplit(BandSplit& split) noexcept : split_(split) { exchange_with_thread(split_); }

OwnBandSplit::~OwnBandSplit() { exchange_with_thread(split_); }

}  // namespace orvalisx
