// Companions of SigProcX for programs that keep many filters or run many samples.
#ifndef ORVALISX_SIGPROCX_EXTRAS_HPP_
#define ORVALISX_SIGPROCX_EXTRAS_HPP_

#include <span>

#include "orvalisx/export.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// The state of SigProcX::Data's three-band split: the slow and fast levels
/// and the flag that restarts them at the next call. The member keeps one
/// per thread, shared by every SigProcX of the thread; an object that wants
/// a split of its own keeps one of these. A new one restarts at its first use.
struct BandSplit {
  Double low = 0.0;
  Double high = 0.0;
  Boolean restart = True;
};

/// While it lives, SigProcX::Data (and the band-split restarts of InitNew
/// and Init_Filter) on the calling thread work on split instead of the
/// thread's own; the thread's split is back as it was when the scope ends,
/// also when it ends by an exception, and split then holds where Data left
/// it. The two are exchanged, so split itself must not be read while the
/// scope lives. Scopes nest; each belongs to the thread that made it.
class ORVALISX_API OwnBandSplit {
 public:
  explicit OwnBandSplit(BandSplit& split) noexcept;
  ~OwnBandSplit();
  OwnBandSplit(const OwnBandSplit&) = delete;
  OwnBandSplit& operator=(const OwnBandSplit&) = delete;

 private:
  BandSplit& split_;
};

/// SigProcX::IIR_Filter over every sample of x in turn, the first with init
/// and the others with False; lowpass[i] and highpass[i] receive sample i's
/// outputs. The results, the filter's state and the status are those of
/// calling the member sample by sample: 0, or the number of the error that
/// stopped it at some sample, which gives no output, as those after it do
/// not. A lowpass or highpass shorter than x raises the subscript error (9)
/// before anything is touched. Where the member's own test proves a step
/// fault-free, it runs without the member's per-call cost.
ORVALISX_API Long iir_filter_samples(SigProcX& filter, Boolean init, std::span<const Double> x,
                                     Double frequency_cutoff, Double frequency_sample,
                                     std::span<Double> lowpass, std::span<Double> highpass);

}  // namespace orvalisx

#endif  // ORVALISX_SIGPROCX_EXTRAS_HPP_
