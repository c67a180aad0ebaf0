// SigProcX.interpolate and Spline_interpolate: line, parabola and natural cubic spline.
#include <cmath>
#include <new>

#include "frame/float_check.hpp"
#include "frame/member.hpp"
#include "frame/work_array.hpp"
#include "orvalisx/sigprocx.hpp"
#include "sigproc/points.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

namespace {

using detail::checked;
using detail::sigproc::Points;

// The results below are locals until they are returned; one flag test on
// the returned value covers every partial result.

/// The line through (x0, y0) and (x1, y1) at xwant.
Double line_value(Double x0, Double x1, Double y0, Double y1, Double xwant) {
  return ((xwant - x0) * (y1 - y0)) / (x1 - x0) + y0;
}

/// The parabola through three points, written relative to the middle one;
/// y1 when two of the abscissae are equal.
Double quadratic_interpolate(Double x0, Double x1, Double x2, Double y0, Double y1, Double y2,
                             Double xwant) {
  const Double a = x0 - x1;
  const Double b = x2 - x1;
  const Double d = a * a * b - b * a * b;
  if (d == 0.0) return y1;
  const Double c1 = (-(b * b) * y0 - a * a * y1 + b * b * y1 + a * a * y2) / d;
  const Double c2 = (b * y0 - b * y1 + a * y1 - a * y2) / d;
  const Double t = xwant - x1;
  return (y1 + c1 * t) + c2 * t * t;
}

Double interpolate_points(const Points& p, Double xwant) {
  const Long n = p.count();
  if (n < 1) return 0.0;
  if (n == 1) return p.y(0);
  if (n == 2) return line_value(p.x(0), p.x(1), p.y(0), p.y(1), xwant);
  // The two points that bracket xwant and the next one to the right; the
  // last three at and beyond the right end; the first three below the left.
  Long first = n - 3;
  if (!std::isgreaterequal(xwant, p.x(n - 1))) {
    Long i = p.first_at_or_above(1, xwant);
    if (i == n) i = 1;
    if (i + 1 <= n - 1) first = i - 1;
  }
  return quadratic_interpolate(p.x(first), p.x(first + 1), p.x(first + 2), p.y(first),
                               p.y(first + 1), p.y(first + 2), xwant);
}

/// The natural spline's second derivatives s[0..n-1] (zero at both ends),
/// by the tridiagonal sweep. s is the instance's array: a fault stops the
/// sweep with the values stored so far, so each is tested before it is stored.
void spline_setup(const Points& p, Double* s) {
  const Long n = p.count();
  detail::WorkArray<Double> u(0, n);
  s[0] = 0.0;
  u[0] = 0.0;
  for (Long i = 1; i <= n - 2; ++i) {
    const Double sig = (p.x(i) - p.x(i - 1)) / (p.x(i + 1) - p.x(i - 1));
    const Double pivot = sig * s[i - 1] + 2.0;
    // Also covers a fault in the previous iteration's u, which follows its s.
    s[i] = checked((sig - 1.0) / pivot);
    u[i] = (p.y(i + 1) - p.y(i)) / (p.x(i + 1) - p.x(i)) - (p.y(i) - p.y(i - 1)) / (p.x(i) - p.x(i - 1));
    u[i] = (6.0 * u[i] / (p.x(i + 1) - p.x(i - 1)) - sig * u[i - 1]) / pivot;
  }
  detail::check_fp_flags();
  s[n - 1] = 0.0;
  for (Long k = n - 2; k >= 0; --k) s[k] = checked(s[k + 1] * s[k] + u[k]);
}

Double spline_value(const Points& p, const Double* s, Double xwant) {
  const Long n = p.count();
  if (n < 1) return 0.0;
  if (n == 1) return p.y(0);
  // The interval that brackets xwant; the first one below the points, the
  // last one at and beyond their end.
  Long klo = 0;
  Long khi = 1;
  const Long i = p.first_at_or_above(1, xwant);
  if (i < n) {
    klo = i - 1;
    khi = i;
  }
  if (!std::isgreater(p.x(n - 1), xwant)) {
    klo = n - 2;
    khi = n - 1;
  }
  if (n == 2) return line_value(p.x(0), p.x(1), p.y(0), p.y(1), xwant);
  const Double h = p.x(khi) - p.x(klo);
  const Double a = (p.x(khi) - xwant) / h;
  const Double b = (xwant - p.x(klo)) / h;
  const Double linear = p.y(klo) * a + p.y(khi) * b;
  const Double curvature = (std::pow(a, 3.0) - a) * s[klo] + (std::pow(b, 3.0) - b) * s[khi];
  return linear + (curvature * std::pow(h, 2.0)) / 6.0;
}

}  // namespace

Double SigProcX::interpolate(Long numpoints, const Double& x, const Double& y, Double xwant) {
  return detail::run_trapped(0.0, [&] {
    const Points points(x, y, numpoints);
    return checked(interpolate_points(points, xwant));
  });
}

Double SigProcX::Spline_interpolate(Boolean initialize, Long numpoints, const Double& x,
                                    const Double& y, Double xwant) {
  // One float guard for both parts: the resizing's errors reach the caller,
  // the trap covers everything after it.
  return detail::run_member([&] {
    detail::sigproc::SecondDerivatives& s = state_->second_derivatives;
    s.resize(numpoints);
    return detail::trapped(0.0, [&] {
      const Points points(x, y, numpoints);
      if (initialize == True && numpoints > 2) spline_setup(points, s.data());
      return checked(spline_value(points, s.data(), xwant));
    });
  });
}

}  // namespace orvalisx
