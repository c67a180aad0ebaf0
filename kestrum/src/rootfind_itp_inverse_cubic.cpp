// Bracketing root search: inverse cubic interpolation, Illinois steps out of poor progress, an ITP budget.
#include <algorithm>
#include <cmath>
#include <limits>

#include "rootfind_method.hpp"

namespace kestrum_detail {

namespace {

/// Evaluations the method may spend beyond bisection's count.
constexpr int kSlack = kRootfindSlack;
/// How close to an end a proposed point may come, as a share of the accuracy:
/// a point pushed this far past a converged end lands beyond the root.
constexpr double kEndDistance = 0.875;
/// A step makes poor progress when it leaves the bracket wider than half of
/// what it was and |f| at the new end above this share of |f| at the old one.
constexpr double kPoorShare = 0.5;

bool usable(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.f); }

/// The zero of the secant through a and b.
double secant_zero(const Point& a, const Point& b) { return a.x - a.f * ((b.x - a.x) / (b.f - a.f)); }

/// The zero of the inverse quadratic through a, b and d (distinct values).
double inverse_quadratic_zero(const Point& a, const Point& b, const Point& d) {
  return a.x * (b.f / (a.f - b.f)) * (d.f / (a.f - d.f)) + b.x * (a.f / (b.f - a.f)) * (d.f / (b.f - d.f)) +
         d.x * (a.f / (d.f - a.f)) * (b.f / (d.f - b.f));
}

/// The zero of the inverse cubic through a, b, d and e (distinct values),
/// by Aitken-Neville interpolation of x as a function of f at f = 0.
double inverse_cubic_zero(const Point& a, const Point& b, const Point& d, const Point& e) {
  const double q11 = (d.x - e.x) * d.f / (e.f - d.f);
  const double q21 = (b.x - d.x) * b.f / (d.f - b.f);
  const double q31 = (a.x - b.x) * a.f / (b.f - a.f);
  const double d21 = (b.x - d.x) * d.f / (d.f - b.f);
  const double d31 = (a.x - b.x) * b.f / (b.f - a.f);
  const double q22 = (d21 - q11) * b.f / (e.f - b.f);
  const double q32 = (d31 - q21) * a.f / (d.f - a.f);
  const double d32 = (d31 - q21) * d.f / (d.f - a.f);
  const double q33 = (d32 - q22) * a.f / (e.f - a.f);
  return a.x + q31 + q32 + q33;
}

bool distinct(double u, double v) { return u != v; }

/// The interpolated zero of highest order the points allow, or NaN when
/// none lies strictly inside the bracket.
double interpolated_zero(const Point& a, const Point& b, const Point& d, const Point& e) {
  auto inside = [&](double x) { return x > a.x && x < b.x; };
  if (!usable(a) || !usable(b)) return std::numeric_limits<double>::quiet_NaN();
  const bool have_d = usable(d) && distinct(d.f, a.f) && distinct(d.f, b.f);
  const bool have_e = have_d && usable(e) && distinct(e.f, a.f) && distinct(e.f, b.f) && distinct(e.f, d.f);
  if (have_e) {
    double x = inverse_cubic_zero(a, b, d, e);
    if (inside(x)) return x;
  }
  if (have_d) {
    double x = inverse_quadratic_zero(a, b, d);
    if (inside(x)) return x;
  }
  double x = secant_zero(a, b);
  return inside(x) ? x : std::numeric_limits<double>::quiet_NaN();
}

/// The accuracy a bracket must reach: the one the caller asked for at the
/// end nearer to 0.
double bracket_accuracy(double xacc, const Point& a, const Point& b) {
  return accuracy_at(xacc, std::min(std::fabs(a.x), std::fabs(b.x)));
}

/// Half of b - a without overflow.
double half_width(const Point& a, const Point& b) { return 0.5 * b.x - 0.5 * a.x; }

/// Evaluations bisection needs after the ends to reach the accuracy, plus
/// the slack; a large number when the accuracy can be 0 somewhere inside.
int bisection_budget(double xacc, const Point& a, const Point& b) {
  const double smallest = (a.x < 0.0 && b.x > 0.0) ? xacc : bracket_accuracy(xacc, a, b);
  if (!(smallest > 0.0)) return std::numeric_limits<int>::max() / 2;
  const double halvings = std::ceil(std::log2(2.0 * (half_width(a, b) / smallest)));
  return static_cast<int>(std::clamp(halvings, 0.0, 1.0e6)) + kSlack;
}

}  // namespace

Outcome itp_inverse_cubic(SearchFunction& function, Point a, Point b, double xacc, Point& lo, Point& hi) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The points most recently dropped from the bracket, d the newer: with
  // the ends they feed the interpolation.
  Point d{nan, nan}, e{nan, nan};
  // The ITP guarantee: after k evaluations the bracket is at most
  // budget_accuracy * 2^(budget - k) wide; reach is that bound halved.
  const double budget_accuracy = (a.x < 0.0 && b.x > 0.0) ? xacc : bracket_accuracy(xacc, a, b);
  double reach = std::ldexp(budget_accuracy, bisection_budget(xacc, a, b) - 1);
  // The end (-1: a, +1: b, 0: neither) the last step replaced with poor
  // progress, and the scale the other, retained, end's value takes in the
  // Illinois secant.
  int poor_side = 0;
  double retained_scale = 1.0;

  for (;; reach *= 0.5) {
    const double half = half_width(a, b);
    const double accuracy = bracket_accuracy(xacc, a, b);
    const double mid = 0.5 * a.x + 0.5 * b.x;
    // Done at the accuracy, or at two adjacent doubles.
    if (2.0 * half <= accuracy || !(mid > a.x && mid < b.x)) break;

    // Propose the interpolated zero. After a step of poor progress (a flat
    // or strongly curved stretch), go at least as far as the midpoint from
    // the end that moved, further where the Illinois secant (the retained
    // end's value halved at each such step) points.
    double x = interpolated_zero(a, b, d, e);
    if (poor_side != 0) {
      const Point scaled_a{a.x, poor_side > 0 ? a.f * retained_scale : a.f};
      const Point scaled_b{b.x, poor_side < 0 ? b.f * retained_scale : b.f};
      const double illinois = secant_zero(scaled_a, scaled_b);
      x = !(illinois > a.x && illinois < b.x) ? mid : poor_side < 0 ? std::max(mid, illinois) : std::min(mid, illinois);
    }
    if (std::isnan(x)) x = mid;

    // Keep clear of the ends: a point next to a converged end is pushed far
    // enough past it to land on the root's other side.
    const double clearance = kEndDistance * accuracy;
    if (half <= clearance) x = mid;
    else if (x - a.x < clearance) x = a.x + clearance;
    else if (b.x - x < clearance) x = b.x - clearance;

    // Project into the ITP interval around the midpoint, which keeps the
    // evaluation count within the bisection budget.
    const double radius = reach - half;
    if (std::fabs(x - mid) > radius) x = mid + std::copysign(std::max(radius, 0.0), x - mid);

    Point c;
    if (Outcome outcome = function.evaluate(x, c); outcome != Outcome::done) {
      lo = a;
      hi = b;
      return outcome;
    }
    if (c.f == 0.0) {
      lo = hi = c;
      return Outcome::done;
    }
    // Keep the sign change inside the bracket.
    e = d;
    const int side = (c.f < 0.0) == (a.f < 0.0) ? -1 : 1;
    Point& replaced = side < 0 ? a : b;
    const bool poor = std::fabs(c.f) >= kPoorShare * std::fabs(replaced.f);
    d = replaced;
    replaced = c;
    if (poor && half_width(a, b) > 0.5 * half) {
      retained_scale = poor_side == side ? 0.5 * retained_scale : 0.5;
      poor_side = side;
    } else {
      poor_side = 0;
    }
  }
  lo = a;
  hi = b;
  return Outcome::done;
}

}  // namespace kestrum_detail
