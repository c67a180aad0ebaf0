// The bracket scan of both interpolations, vectorised where that gives the same answer.
#include "sigproc/points.hpp"

#include <algorithm>
#include <cmath>

#include "frame/float_check.hpp"
#include "orvalisx/views.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvalisx::detail::sigproc {

namespace {

/// The start of count elements from x through a view of 8-byte reals.
const Double* first_of(const Double& x, Long count) {
  cpointer_double view;
  view.setpointer(const_cast<Double&>(x));
  return view.range(0, std::min(count, kReachable));
}

#if defined(__SSE2__)
/// Below this many elements the scalar scan is as fast.
constexpr Long kVectorScanMinimum = 64;
#endif

}  // namespace

Long first_at_or_above(const Double* x, Long first, Long end, Double xwant) {
  Long i = first;
#if defined(__SSE2__)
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

Points::Points(const Double& x, const Double& y, Long count)
    : x_(first_of(x, count)), y_(first_of(y, count)), count_(count) {}

Long Points::first_at_or_above(Long first, Double xwant) const {
  const Long end = std::min(count_, kReachable);
  const Long found = sigproc::first_at_or_above(x_, first, end, xwant);
  if (found == end && end < count_) raise_error(err::overflow);
  return found;
}

}  // namespace orvalisx::detail::sigproc
