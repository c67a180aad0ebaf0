// Companions of SigProcX for programs that keep many filters, run many samples or ask many queries.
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
  Double low = 0.0;        ///< the slow level L
  Double high = 0.0;       ///< the fast level H
  Boolean restart = True;  ///< True: the next Data call restarts the levels
};

/// While it lives, SigProcX::Data (and the band-split restarts of InitNew
/// and Init_Filter) on the calling thread work on split instead of the
/// thread's own; the thread's split is back as it was when the scope ends,
/// also when it ends by an exception, and split then holds where Data left
/// it. The two are exchanged, so split itself must not be read while the
/// scope lives. Scopes nest; each belongs to the thread that made it.
class ORVALISX_API OwnBandSplit {
 public:
  /// Puts split in the place of the calling thread's band split.
  explicit OwnBandSplit(BandSplit& split) noexcept;
  /// Gives the thread its own split back, and split where Data left it.
  ~OwnBandSplit();
  /// A scope is not copied: one split, one place to give back.
  OwnBandSplit(const OwnBandSplit&) = delete;
  /// A scope is not assigned: one split, one place to give back.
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

/// Many interpolation queries over one set of points, each answered as
/// SigProcX's member answers it, bit for bit, errors included. The points are
/// looked at once: when the abscissae from x[1] on do not decrease (and hold
/// no NaN), a query finds its interval by binary search, the lower bound,
/// which is the member's "first index with x[i] >= xwant"; otherwise it scans
/// for it as the member does. The points stay the caller's: they must outlive
/// the object and not change while it is used.
class ORVALISX_API InterpolationQueries {
 public:
  /// The first numpoints points of x and y; spans shorter than the members
  /// would reach raise the subscript error (9).
  InterpolationQueries(Long numpoints, std::span<const Double> x, std::span<const Double> y);

  /// Whether queries find their intervals by binary search.
  bool searches() const { return searches_; }

  /// SigProcX::interpolate(numpoints, x, y, xwant).
  Double interpolate(Double xwant) const;
  /// spline.Spline_interpolate(initialize, numpoints, x, y, xwant): the
  /// control's second derivatives, computed first when initialize asks.
  Double Spline_interpolate(SigProcX& spline, Boolean initialize, Double xwant) const;

  ///@{
  /// The same for each of xwant in turn, into values (the spline: the first
  /// query with initialize, the others with False). A values span shorter
  /// than xwant raises 9 before anything is touched.
  void interpolate(std::span<const Double> xwant, std::span<Double> values) const;
  void Spline_interpolate(SigProcX& spline, Boolean initialize, std::span<const Double> xwant,
                          std::span<Double> values) const;
  ///@}

 private:
  const Double* x_;
  const Double* y_;
  Long count_;
  bool searches_;
};

}  // namespace orvalisx

#endif  // ORVALISX_SIGPROCX_EXTRAS_HPP_
