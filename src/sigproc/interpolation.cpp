// SigProcX.interpolate and Spline_interpolate: line, parabola and natural cubic spline; many queries at once.
#include <algorithm>
#include <cmath>
#include <new>

#include "frame/float_check.hpp"
#include "frame/member.hpp"
#include "frame/span_args.hpp"
#include "frame/work_array.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sigprocx_extras.hpp"
#include "sigproc/points.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

namespace {

using detail::checked;
using detail::sigproc::Points;

// The results below are locals until they are returned; one flag test on
// the returned value covers every partial result.

// Each evaluation finds its bracket through a locator: locate(points, first,
// xwant) is the first index from first to count-1 whose abscissa is at or
// above xwant, or count when there is none.

/// The members' scan, for any order of the abscissae.
struct Scan {
  Long operator()(const Points& p, Long first, Double xwant) const {
    return p.first_at_or_above(first, xwant);
  }
};

/// The same index by binary search (the lower bound), for abscissae from
/// first on that do not decrease and hold no NaN. A NaN xwant is at or below
/// none of them, as the scan's quiet comparison has it. Queries in order
/// mostly land where the last one did or just beyond: while they do, the
/// search looks there first, a few doubling steps away from it, before it
/// halves the rest; queries far apart go straight to the halving.
class BinarySearch {
 public:
  Long operator()(const Points& p, Long first, Double xwant) {
    const Long end = p.count();
    if (std::isnan(xwant)) return end;
    // The answer is the first index in [low, high) whose abscissa is not below xwant, or high.
    Long low = first;
    Long high = end;
    const Long probe = std::clamp(last_, first, end);
    if (close_) narrow_near(p, probe, xwant, low, high);
    while (low < high) {
      const Long middle = low + (high - low) / 2;
      if (p.x(middle) < xwant)
        low = middle + 1;
      else
        high = middle;
    }
    close_ = low - probe <= kNearby && probe - low <= kNearby;
    last_ = low;
    return low;
  }

 private:
  /// Narrows [low, high) around probe, the last answer: a few steps, each
  /// twice the one before, towards xwant.
  static void narrow_near(const Points& p, Long probe, Double xwant, Long& low, Long& high) {
    if (probe < high && p.x(probe) < xwant) {
      low = probe + 1;
      for (Long step = 1; step <= kNearby && low < high; step *= 2) {
        const Long next = step < high - low ? low + step : high;
        if (next == high || !(p.x(next) < xwant)) {
          high = next;
          return;
        }
        low = next + 1;
      }
    } else {
      high = probe;
      for (Long step = 1; step <= kNearby && high > low; step *= 2) {
        const Long next = step < high - low ? high - step : low;
        if (p.x(next) < xwant) {
          low = next + 1;
          return;
        }
        high = next;
      }
    }
  }

  static constexpr Long kNearby = 8;  // the longest step tried before halving
  Long last_ = 0;
  bool close_ = false;  // whether the last query landed near the one before it
};

/// The line through (x0, y0) and (x1, y1) at xwant.
[[gnu::noinline]] Double line_value(Double x0, Double x1, Double y0, Double y1, Double xwant) {
  return ((xwant - x0) * (y1 - y0)) / (x1 - x0) + y0;
}

/// The parabola through three points, written relative to the middle one;
/// y1 when two of the abscissae are equal.
[[gnu::noinline]] Double quadratic_interpolate(Double x0, Double x1, Double x2, Double y0, Double y1,
                                               Double y2, Double xwant) {
  const Double a = x0 - x1;
  const Double b = x2 - x1;
  const Double d = a * a * b - b * a * b;
  if (d == 0.0) return y1;
  const Double c1 = (-(b * b) * y0 - a * a * y1 + b * b * y1 + a * a * y2) / d;
  const Double c2 = (b * y0 - b * y1 + a * y1 - a * y2) / d;
  const Double t = xwant - x1;
  return (y1 + c1 * t) + c2 * t * t;
}

template <class Locate>
Double interpolate_points(const Points& p, Double xwant, Locate& locate) {
  const Long n = p.count();
  if (n < 1) return 0.0;
  if (n == 1) return p.y(0);
  if (n == 2) return line_value(p.x(0), p.x(1), p.y(0), p.y(1), xwant);
  // The two points that bracket xwant and the next one to the right; the
  // last three at and beyond the right end; the first three below the left.
  Long first = n - 3;
  if (!std::isgreaterequal(xwant, p.x(n - 1))) {
    Long i = locate(p, 1, xwant);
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

/// The spline's cubic on the interval from (xlo, ylo) to (xhi, yhi), with
/// second derivatives slo and shi there, at xwant.
[[gnu::noinline]] Double cubic_value(Double xlo, Double xhi, Double ylo, Double yhi, Double slo, Double shi,
                                     Double xwant) {
  const Double h = xhi - xlo;
  const Double a = (xhi - xwant) / h;
  const Double b = (xwant - xlo) / h;
  const Double linear = ylo * a + yhi * b;
  const Double curvature = (std::pow(a, 3.0) - a) * slo + (std::pow(b, 3.0) - b) * shi;
  return linear + (curvature * std::pow(h, 2.0)) / 6.0;
}

template <class Locate>
Double spline_value(const Points& p, const Double* s, Double xwant, Locate& locate) {
  const Long n = p.count();
  if (n < 1) return 0.0;
  if (n == 1) return p.y(0);
  // The interval that brackets xwant; the first one below the points, the
  // last one at and beyond their end.
  Long klo = 0;
  Long khi = 1;
  const Long i = locate(p, 1, xwant);
  if (i < n) {
    klo = i - 1;
    khi = i;
  }
  if (!std::isgreater(p.x(n - 1), xwant)) {
    klo = n - 2;
    khi = n - 1;
  }
  if (n == 2) return line_value(p.x(0), p.x(1), p.y(0), p.y(1), xwant);
  return cubic_value(p.x(klo), p.x(khi), p.y(klo), p.y(khi), s[klo], s[khi], xwant);
}

// One query as the member answers it, under the float guard the caller runs
// (the member one per call, the queries one for all: the flags a query
// checks are clear when it starts either way, and the host's come back).

/// SigProcX::interpolate's answer, with the bracket found by locate.
template <class Locate>
Double interpolate_query(Long numpoints, const Double& x, const Double& y, Double xwant, Locate& locate) {
  return detail::trapped(0.0, [&] {
    const Points points(x, y, numpoints);
    return checked(interpolate_points(points, xwant, locate));
  });
}

/// SigProcX::Spline_interpolate's answer on the second derivatives s, with the bracket found by locate.
template <class Locate>
Double spline_query(detail::sigproc::SecondDerivatives& s, Boolean initialize, Long numpoints,
                    const Double& x, const Double& y, Double xwant, Locate& locate) {
  // The resizing's errors reach the caller, the trap covers everything after it.
  s.resize(numpoints);
  return detail::trapped(0.0, [&] {
    const Points points(x, y, numpoints);
    if (initialize == True && numpoints > 2) spline_setup(points, s.data());
    return checked(spline_value(points, s.data(), xwant, locate));
  });
}

/// Whether the abscissae from x[1] to x[count-1] do not decrease and hold no
/// NaN, within what a view reaches: the binary search then finds the scan's index.
bool searchable(const Double* x, Long count) {
  if (count < 2 || count > detail::sigproc::kReachable) return false;
  for (Long i = 1; i + 1 < count; ++i)
    if (!(x[i] <= x[i + 1])) return false;
  return !std::isnan(x[count - 1]);
}

/// values[i] := query(i, xwant[i], locate) for each query, with one locator
/// for all of them: the binary search where the points allow it, else the scan.
template <class Query>
void each_query(bool searches, std::span<const Double> xwant, std::span<Double> values, Query query) {
  detail::run_member([&] {
    detail::require_elements(values.size(), static_cast<std::int64_t>(xwant.size()));
    const auto answer_all = [&](auto locate) {
      for (std::size_t i = 0; i < xwant.size(); ++i) values[i] = query(i, xwant[i], locate);
    };
    if (searches)
      answer_all(BinarySearch{});
    else
      answer_all(Scan{});
  });
}

}  // namespace

Double SigProcX::interpolate(Long numpoints, const Double& x, const Double& y, Double xwant) {
  return detail::run_member([&] {
    Scan scan;
    return interpolate_query(numpoints, x, y, xwant, scan);
  });
}

Double SigProcX::Spline_interpolate(Boolean initialize, Long numpoints, const Double& x, const Double& y,
                                    Double xwant) {
  return detail::run_member([&] {
    Scan scan;
    return spline_query(state_->second_derivatives, initialize, numpoints, x, y, xwant, scan);
  });
}

InterpolationQueries::InterpolationQueries(Long numpoints, std::span<const Double> x,
                                           std::span<const Double> y)
    : x_(&detail::first_of(x)), y_(&detail::first_of(y)), count_(numpoints) {
  detail::run_member([&] { detail::sigproc::require_points(numpoints, x, y); });
  searches_ = searchable(x_, count_);
}

Double InterpolationQueries::interpolate(Double xwant) const {
  Double value = 0.0;
  interpolate(std::span(&xwant, 1), std::span(&value, 1));
  return value;
}

Double InterpolationQueries::Spline_interpolate(SigProcX& spline, Boolean initialize, Double xwant) const {
  Double value = 0.0;
  Spline_interpolate(spline, initialize, std::span(&xwant, 1), std::span(&value, 1));
  return value;
}

void InterpolationQueries::interpolate(std::span<const Double> xwant, std::span<Double> values) const {
  each_query(searches_, xwant, values, [this](std::size_t, Double wanted, auto& locate) {
    return interpolate_query(count_, *x_, *y_, wanted, locate);
  });
}

void InterpolationQueries::Spline_interpolate(SigProcX& spline, Boolean initialize,
                                              std::span<const Double> xwant, std::span<Double> values) const {
  detail::sigproc::SecondDerivatives& s = spline.state_->second_derivatives;
  each_query(searches_, xwant, values, [&](std::size_t i, Double wanted, auto& locate) {
    return spline_query(s, i == 0 ? initialize : False, count_, *x_, *y_, wanted, locate);
  });
}

}  // namespace orvalisx
