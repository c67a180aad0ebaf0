// Brent's parabolic and golden-section search for a bracketed minimum or maximum.
#include <algorithm>
#include <cmath>
#include <limits>

#include "minmaxfind_method.hpp"

namespace kestrum_detail {

namespace {

/// The least distance of a new point from the best one, as a share of the
/// accuracy; below 1 so that rounding cannot put a closing end outside it.
constexpr double kSpacingShare = 0.8;

/// A point of the search with the value it minimises: f, or -f for a
/// maximum (negation is exact, so f comes back unchanged).
struct Trial {
  double x;
  double g;
};

}  // namespace

Outcome brent_extremum(SearchFunction& function, ExtremumBracket bracket, Extremum kind, double xacc,
                       Point& best) {
  const double sign = kind == Extremum::minimum ? 1.0 : -1.0;
  auto trial = [&](const Point& p) { return Trial{p.x, sign * p.f}; };
  double a = bracket.left.x;
  double b = bracket.right.x;
  // x: the best point; w: the second best; v: the previous w. The bracket's
  // ends start as w and v, so the first step is already parabolic.
  Trial x = trial(bracket.inner);
  Trial w = trial(sign * bracket.left.f <= sign * bracket.right.f ? bracket.left : bracket.right);
  Trial v = trial(sign * bracket.left.f <= sign * bracket.right.f ? bracket.right : bracket.left);
  // The last step and the one before it: both start at the half width, so
  // that the first two steps may already be parabolic.
  double step = 0.5 * b - 0.5 * a;
  double step_before = step;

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

    bool parabolic = false;
    if (probe_zero) {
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
      // Golden section into the larger part of the bracket.
      step_before = larger_towards_b ? b - x.x : a - x.x;
      step = larger_towards_b ? kGoldenShare * b - kGoldenShare * x.x : kGoldenShare * a - kGoldenShare * x.x;
    }

    // Never evaluate closer than the spacing to the best point.
    const double u = probe_zero                   ? step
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
      if (u >= x.x)
        a = x.x;
      else
        b = x.x;
      v = w;
      w = x;
      x = t;
    } else {
      if (u < x.x)
        a = u;
      else
        b = u;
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
