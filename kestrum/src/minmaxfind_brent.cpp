// Brent's parabolic and golden-section search for a bracketed minimum or maximum.
#include <algorithm>
#include <cmath>
#include <limits>

#include "minmaxfind_method.hpp"

namespace kestrum_detail {

namespace {

/// The least distance of a new point from the best one, as a share of the
/// accuracy; below 1 so that rounding cannot put a closing end outside it.
constexpr double kSpacingShare = 0.9;
/// A best point nearer 0 than this share of the bracket's half width is next to 0.
constexpr double kNearZeroShare = 0x1p-20;

/// A point of the search with the value it minimises: f, or -f for a
/// maximum (negation is exact, so f comes back unchanged).
struct Trial {
  double x;
  double g;
};

/// Where the line through p and q meets the line through r and s (NaN when
/// they are parallel).
double meeting(const Trial& p, const Trial& q, const Trial& r, const Trial& s) {
  const double left_slope = (q.g - p.g) / (q.x - p.x), right_slope = (s.g - r.g) / (s.x - r.x);
  return (r.g - p.g + left_slope * p.x - right_slope * r.x) / (left_slope - right_slope);
}

/// Lines of a kink's side: three points whose two slopes agree to this share.
constexpr double kCollinearShare = 1e-6;

/// Whether p, q and r (left to right) lie on one line, to rounding.
bool collinear(const Trial& p, const Trial& q, const Trial& r) {
  const double first = (q.g - p.g) / (q.x - p.x), second = (r.g - q.g) / (r.x - q.x);
  return std::fabs(first - second) <= kCollinearShare * std::fabs(first);
}

/// The vertex of a V through the best point x and its bracket, where the
/// points show straight sides (three collinear points on one side): x on
/// the left side (beyond_a, end_a and x on its line, end_b and beyond_b on
/// the right one) or on the right side (the mirror image), each only where
/// the left line falls and the right one rises and the vertex lies between
/// x (included) and the end on the side it assumes the kink. NaN otherwise.
double kink_vertex(const Trial& end_a, const Trial& beyond_a, const Trial& x, const Trial& end_b,
                   const Trial& beyond_b) {
  auto falls = [](const Trial& p, const Trial& q) { return q.g < p.g; };
  const bool both_beyond = !std::isnan(beyond_a.x) && !std::isnan(beyond_b.x);
  if (!both_beyond || !falls(end_a, x) || !falls(end_b, x) || !falls(beyond_a, end_a) ||
      !falls(beyond_b, end_b))
    return std::numeric_limits<double>::quiet_NaN();
  if (collinear(beyond_a, end_a, x)) {
    const double t = meeting(end_a, x, end_b, beyond_b);
    if (t >= x.x && t < end_b.x) return t;
  }
  if (collinear(x, end_b, beyond_b)) {
    const double t = meeting(beyond_a, end_a, x, end_b);
    if (t > end_a.x && t <= x.x) return t;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

Outcome brent_extremum(SearchFunction& function, const ExtremumBracket& bracket, Extremum kind, double xacc,
                       Point& best) {
  const double sign = kind == Extremum::minimum ? 1.0 : -1.0;
  auto trial = [&](const Point& p) { return Trial{p.x, sign * p.f}; };
  double a = bracket.left.x;
  double b = bracket.right.x;
  // The ends with their values, and the evaluated points next beyond them
  // (x NaN: none): the lines of a kink's two sides.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Trial end_a = trial(bracket.left), end_b = trial(bracket.right);
  Trial beyond_a{nan, nan}, beyond_b{nan, nan};
  // x: the best point; w: the second best; v: the previous w. The bracket's
  // ends start as w and v, so the first step is already parabolic.
  Trial x = trial(bracket.inner);
  Trial w = trial(sign * bracket.left.f <= sign * bracket.right.f ? bracket.left : bracket.right);
  Trial v = trial(sign * bracket.left.f <= sign * bracket.right.f ? bracket.right : bracket.left);
  // The last step and the one before it: both start at the half width, so
  // that the first two steps may already be parabolic.
  double step = 0.5 * b - 0.5 * a;
  double step_before = step;
  // Whether 0 has been tried as a point.
  bool tried_zero = false;

  for (;;) {
    const double accuracy = accuracy_at(xacc, x.x);
    // Half the distances from the best point to the ends (halves, so that a
    // bracket over the whole range of doubles does not overflow).
    const double half_to_a = 0.5 * x.x - 0.5 * a;
    const double half_to_b = 0.5 * b - 0.5 * x.x;
    // Done when the best point is within the accuracy of both ends. The test
    // and the choice of the larger part below compare the distances
    // themselves: the rounded midpoint can be off by an ulp, enough near the
    // end to miss a bracket that is done or to step into the closed side,
    // where the probe lands on the end again and again.
    if (half_to_a <= 0.5 * accuracy && half_to_b <= 0.5 * accuracy) break;
    const bool larger_towards_b = half_to_b > half_to_a;
    // The least distance of a new point from the best one. Brent's half
    // accuracy is needlessly close: the stop above asks only that both ends
    // lie within the accuracy, and a probe farther from the best point is
    // more likely to end up above it and close that side of the bracket.
    const double spacing = kSpacingShare * accuracy;
    // At a best point of exactly 0 the accuracy is xacc alone; where that is
    // below the normal range, golden sections cannot close the bracket onto
    // it within the evaluation limit. The points xacc away (at least the
    // least subnormal) on either side close it at once unless f is
    // strictly better there.
    const double zero_reach = std::max(accuracy, std::numeric_limits<double>::denorm_min());
    const bool probe_zero =
        x.x == 0.0 && accuracy < std::numeric_limits<double>::min() && (b > zero_reach || a < -zero_reach);

    // A best point far closer to 0 than to the ends of a bracket across 0
    // asks for 0 itself, once: there the accuracy shrinks with |x| beyond
    // what golden sections reach, and values that underflow to f(0) near it
    // (x^2) cannot lead the search there.
    const bool try_zero = !tried_zero && a < 0.0 && b > 0.0 && x.x != 0.0 &&
                          std::fabs(x.x) < kNearZeroShare * (half_to_a + half_to_b);
    tried_zero = tried_zero || try_zero;

    bool parabolic = false;
    if (try_zero) {
      step = -x.x;
      parabolic = true;
    } else if (probe_zero) {
      step = b > zero_reach ? zero_reach : -zero_reach;
      parabolic = true;
    } else if (std::fabs(step_before) > spacing) {
      // The vertex of the parabola through x, w and v, as x + p / q.
      const double r = (x.x - w.x) * (x.g - v.g);
      double q = (x.x - v.x) * (x.g - w.g);
      double p = (x.x - v.x) * q - (x.x - w.x) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      // Accept it only if it moves less than half the step before last and
      // stays inside the bracket.
      if (std::fabs(p) < std::fabs(0.5 * q * step_before) && p > q * (a - x.x) && p < q * (b - x.x)) {
        step_before = step;
        step = p / q;
        const double u = x.x + step;
        // Never evaluate within the accuracy of an end.
        if (u - a < accuracy || b - u < accuracy) step = larger_towards_b ? spacing : -spacing;
        parabolic = true;
      }
    }
    if (!parabolic) {
      // The vertex of a kink: where the line through the best point and
      // its neighbour on one side meets the line through the two points
      // beyond it on the other, when the slopes fall towards it on both
      // sides and it moves less than half the step before last.
      const double vertex = kink_vertex(end_a, beyond_a, x, end_b, beyond_b);
      const double p = vertex - x.x;
      if (std::fabs(p) < std::fabs(0.5 * step_before)) {
        step_before = step;
        // A vertex at the best point, or within the accuracy of an end,
        // leaves the closing to the larger part.
        step = std::fabs(p) >= spacing && vertex - a >= accuracy && b - vertex >= accuracy ? p
               : larger_towards_b                                                          ? spacing
                                                                                           : -spacing;
        parabolic = true;
      }
    }
    if (!parabolic) {
      // Golden section into the larger part of the bracket.
      step_before = larger_towards_b ? b - x.x : a - x.x;
      step = larger_towards_b ? kGoldenShare * b - kGoldenShare * x.x : kGoldenShare * a - kGoldenShare * x.x;
    }

    // Never evaluate closer than the spacing to the best point.
    const double u = try_zero                     ? 0.0
                     : probe_zero                 ? step
                     : std::fabs(step) >= spacing ? x.x + step
                                                  : x.x + std::copysign(spacing, step);
    Point evaluated;
    if (Outcome outcome = function.evaluate(u, evaluated); outcome != Outcome::done) {
      best = {x.x, sign * x.g};
      return outcome;
    }
    const Trial t = trial(evaluated);

    // Keep the extremum bracketed and x, w, v in their roles (a probe next
    // to 0 takes over only where f is strictly better).
    if (probe_zero ? t.g < x.g : t.g <= x.g) {
      if (u >= x.x) {
        beyond_a = end_a;
        end_a = x;
        a = x.x;
      } else {
        beyond_b = end_b;
        end_b = x;
        b = x.x;
      }
      v = w;
      w = x;
      x = t;
    } else {
      if (u < x.x) {
        beyond_a = end_a;
        end_a = t;
        a = u;
      } else {
        beyond_b = end_b;
        end_b = t;
        b = u;
      }
      if (t.g <= w.g || w.x == x.x) {
        v = w;
        w = t;
      } else if (t.g <= v.g || v.x == x.x || v.x == w.x) {
        v = t;
      }
    }
  }
  best = {x.x, sign * x.g};
  return Outcome::done;
}

}  // namespace kestrum_detail
