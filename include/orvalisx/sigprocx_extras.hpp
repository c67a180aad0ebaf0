// Companions of SigProcX for programs that keep many filters or ask many queries: a band split of one's own.
#ifndef ORVALISX_SIGPROCX_EXTRAS_HPP_
#define ORVALISX_SIGPROCX_EXTRAS_HPP_

#include "orvalisx/export.hpp"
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

}  // namespace orvalisx

#endif  // ORVALISX_SIGPROCX_EXTRAS_HPP_
