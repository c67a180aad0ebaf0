// The caller's interpolation points through views of 8-byte reals, and the bracket scan.
#ifndef ORVALISX_SRC_SIGPROC_POINTS_HPP_
#define ORVALISX_SRC_SIGPROC_POINTS_HPP_

#include <cmath>
#include <limits>
#include <span>

#include "frame/float_check.hpp"
#include "frame/span_args.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/types.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvalisx::detail::sigproc {

/// Elements a view of 8-byte reals reaches from its first one: byte offsets
/// are 32-bit, so offset 268435456 and beyond is the overflow error.
inline constexpr Long kReachable = std::numeric_limits<Long>::max() / Long{sizeof(Double)} + 1;

/// The first index i from first to end-1 with x[i] >= xwant, or end when
/// there is none: the scan of the definition, for any order of the x[i].
/// The comparison is quiet: a NaN compares false and raises nothing.
inline Long first_at_or_above(const Double* x, Long first, Long end, Double xwant) {
  Long i = first;
#if defined(__SSE2__)
  // Below this many elements the scalar scan is as fast.
  constexpr Long kVectorScanMinimum = 64;
  if (end - i >= kVectorScanMinimum) {
    // Eight comparisons at a time until a block holds a hit; the scalar loop
    // below then finds it. The vector comparison signals invalid on a NaN
    // where the quiet one does not, so its flags are dropped.
    ForeignFpScope drop_comparison_flags;
    const __m128d wanted = _mm_set1_pd(xwant);
    for (; end - i >= 8; i += 8) {
      const __m128d a = _mm_cmpge_pd(_mm_loadu_pd(x + i), wanted);
      const __m128d b = _mm_cmpge_pd(_mm_loadu_pd(x + i + 2), wanted);
      const __m128d c = _mm_cmpge_pd(_mm_loadu_pd(x + i + 4), wanted);
      const __m128d d = _mm_cmpge_pd(_mm_loadu_pd(x + i + 6), wanted);
      if (_mm_movemask_pd(_mm_or_pd(_mm_or_pd(a, b), _mm_or_pd(c, d))) != 0) break;
    }
  }
#endif
  for (; i < end; ++i)
    if (std::isgreaterequal(x[i], xwant)) return i;
  return end;
}

/// Raises the subscript error (9) when x or y holds fewer elements than an
/// interpolation over numpoints points reaches: one point reads only y[0];
/// more read every point.
inline void require_points(Long numpoints, std::span<const Double> x, std::span<const Double> y) {
  require_elements(x.size(), numpoints >= 2 ? numpoints : 0);
  require_elements(y.size(), numpoints);
}

/// Points (x[i], y[i]), i = 0..count-1, in the caller's memory.
class Points {
 public:
  Points(const Double& x, const Double& y, Long count);

  Long count() const { return count_; }
  Double x(Long i) const { return x_[reach(i)]; }
  Double y(Long i) const { return y_[reach(i)]; }

  /// The first index from first to count-1 whose abscissa is at or above
  /// xwant, or count when there is none; the overflow error when the scan
  /// runs into an offset a view cannot reach.
  Long first_at_or_above(Long first, Double xwant) const;

 private:
  static Long reach(Long i) {
    if (i >= kReachable) raise_error(err::overflow);
    return i;
  }

  const Double* x_;
  const Double* y_;
  Long count_;
};

}  // namespace orvalisx::detail::sigproc

#endif  // ORVALISX_SRC_SIGPROC_POINTS_HPP_
