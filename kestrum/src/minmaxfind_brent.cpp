// Brent's parabolic and golden-section search for a bracketed minimum or maximum.
#include <cmath>

#include "minmaxfind_method.hpp"

namespace kestrum_detail {

namespace {

/// A point of the search with the value it minimises: f, or -f for a maximum.
struct Trial {
  Point point;
  double g;
};

}  // namespace

Outcome brent_extremum(SearchFunction& function, ExtremumBracket bracket, Extremum kind, double xacc,
                       Point& best) {
  const double sign = kind == Extremum::minimum ? 1.0 : -1.0;
  auto trial = [&](const Point& p) { return Trial{p, sign * p.f}; };
  double a = bracket.left.x;
  double b = bracket.right.x;
  // x: the best point; w: the second best; v: the previous w. The bracket's
  // ends start as w and v, so the first step is already parabolic.
  Trial x = trial(bracket.inner);
  Trial w = trial(sign * bracket.left.f <= sign * bracket.right.f ? bracket.left : bracket.right);
  Trial v = trial(sign * bracket.left.f <= sign * bracket.right.f ? bracket.right : bracket.left);
  double step = 0.0;              // the last step
  double step_before = 0.5 * b - 0.5 * a;  // the step before it; admits the first parabola

  for (;;) {
    const double mid = 0.5 * a + 0.5 * b;
    const double tol = 0.5 * accuracy_at(xacc, x.point.x);
    // Done when the best point is within 2 tol of both ends.
    if (std::fabs(x.point.x - mid) <= 2.0 * tol - (0.5 * b - 0.5 * a)) break;

    bool parabolic = false;
    if (std::fabs(step_before) > tol) {
      // The vertex of the parabola through x, w and v, as x + p / q.
      const double r = (x.point.x - w.point.x) * (x.g - v.g);
      double q = (x.point.x - v.point.x) * (x.g - w.g);
      double p = (x.point.x - v.point.x) * q - (x.point.x - w.point.x) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      // Accept it only if it moves less than half the step before last and
      // stays inside the bracket.
      if (std::fabs(p) < std::fabs(0.5 * q * step_before) && p > q * (a - x.point.x) &&
          p < q * (b - x.point.x)) {
        step_before = step;
        step = p / q;
        const double u = x.point.x + step;
        // Never evaluate within 2 tol of an end.
        if (u - a < 2.0 * tol || b - u < 2.0 * tol) step = std::copysign(tol, mid - x.point.x);
        parabolic = true;
      }
    }
    if (!parabolic) {
      // Golden section into the larger part of the bracket.
      step_before = x.point.x >= mid ? a - x.point.x : b - x.point.x;
      step = x.point.x >= mid ? kGoldenShare * a - kGoldenShare * x.point.x : kGoldenShare * b - kGoldenShare * x.point.x;
    }

    // Never evaluate closer than tol to the best point.
    const double u = std::fabs(step) >= tol ? x.point.x + step : x.point.x + std::copysign(tol, step);
    Point evaluated;
    if (Outcome outcome = function.evaluate(u, evaluated); outcome != Outcome::done) {
      best = x.point;
      return outcome;
    }
    const Trial t = trial(evaluated);

    // Keep the extremum bracketed and x, w, v in their roles.
    if (t.g <= x.g) {
      if (u >= x.point.x) a = x.point.x;
      else b = x.point.x;
      v = w;
      w = x;
      x = t;
    } else {
      if (u < x.point.x) a = u;
      else b = u;
      if (t.g <= w.g || w.point.x == x.point.x) {
        v = w;
        w = t;
      } else if (t.g <= v.g || v.point.x == x.point.x || v.point.x == w.point.x) {
        v = t;
      }
    }
  }
  best = x.point;
  return Outcome::done;
}

}  // namespace kestrum_detail
