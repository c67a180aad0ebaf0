// SigProcX's per-thread state: the three-band split of Data, shared by every SigProcX on a thread.
#ifndef ORVALISX_SRC_SIGPROC_BAND_SPLIT_HPP_
#define ORVALISX_SRC_SIGPROC_BAND_SPLIT_HPP_

#include "orvalisx/types.hpp"

namespace orvalisx::detail::sigproc {

/// The slow and fast levels, and the flag that makes the next Data call
/// restart them (set by a new SigProcX and by Init_Filter). Zero when a
/// thread first uses it; lives as long as the thread.
struct ThreadBandSplit {
  Double low = 0.0;
  Double high = 0.0;
  Boolean restart = False;
};

/// The thread's split (trivial and zero: an access needs no guard).
extern constinit thread_local ThreadBandSplit thread_band_split;

}  // namespace orvalisx::detail::sigproc

#endif  // ORVALISX_SRC_SIGPROC_BAND_SPLIT_HPP_
