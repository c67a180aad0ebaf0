// The caller's interpolation points through views of 8-byte reals, and the bracket scan.
#ifndef ORVALISX_SRC_SIGPROC_POINTS_HPP_
#define ORVALISX_SRC_SIGPROC_POINTS_HPP_

#include <limits>

#include "orvalisx/error.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail::sigproc {

/// Elements a view of 8-byte reals reaches from its first one: byte offsets
/// are 32-bit, so offset 268435456 and beyond is the overflow error.
inline constexpr Long kReachable = std::numeric_limits<Long>::max() / Long{sizeof(Double)} + 1;

/// The first index i from first to end-1 with x[i] >= xwant, or end when
/// there is none. The comparison is quiet: a NaN compares false and raises
/// nothing.
Long first_at_or_above(const Double* x, Long first, Long end, Double xwant);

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
