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
/// An interpolated point this share of the bracket from an end stuck on a
/// flat stretch would creep along it: bisect instead.
constexpr double kStuckShare = 0.125;

/// The zero of the secant through a and b.
double secant_zero(const Point& a, const Point& b) { return a.x - a.f * ((b.x - a.x) / (b.f - a.f)); }

/// The zero of the inverse quadratic through a, b and d (distinct values).
double inverse_quadratic_zero(const Point& a, const Point& b, const Point& d) {
  return a.x * (b.f / (a.f - b.f)) * (d.f / (a.f - d.f)) + b.x * (a.f / (b.f - a.f)) * (d.f / (b.f - d.f)) +
         d.x * (a.f / (d.f - a.f)) * (b.f / (d.f - b.f));
}

/// The zero of the inverse cubic through a, b, d and e (distinct values):
/// Newton's divided differences of x as a function of f, evaluated at f = 0.
/// The six reciprocal differences are independent, so their divisions overlap.
double inverse_cubic_zero(const Point& a, const Point& b, const Point& d, const Point& e) {
  const double r_ab = 1.0 / (b.f - a.f), r_bd = 1.0 / (d.f - b.f), r_de = 1.0 / (e.f - d.f);
  const double r_ad = 1.0 / (d.f - a.f), r_be = 1.0 / (e.f - b.f), r_ae = 1.0 / (e.f - a.f);
  const double x_ab = (b.x - a.x) * r_ab, x_bd = (d.x - b.x) * r_bd, x_de = (e.x - d.x) * r_de;
  const double x_abd = (x_bd - x_ab) * r_ad, x_bde = (x_de - x_bd) * r_be;
  const double x_abde = (x_bde - x_abd) * r_ae;
  return a.x - a.f * (x_ab - b.f * (x_abd - d.f * x_abde));
}

/// The interpolated zero of highest order the points allow (d and e are NaN
/// until the bracket has dropped them), or NaN when none lies in the
/// bracket (a zero that rounds to an end lies in it). Equal or infinite
/// values make a formula's result NaN or infinite, so it falls outside.
double interpolated_zero(const Point& a, const Point& b, const Point& d, const Point& e) {
  auto inside = [&](double x) { return x >= a.x && x <= b.x; };
  if (!std::isnan(e.x)) {
    const double x = inverse_cubic_zero(a, b, d, e);
    if (inside(x)) return x;
  }
  if (!std::isnan(d.x)) {
    const double x = inverse_quadratic_zero(a, b, d);
    if (inside(x)) return x;
  }
  const double x = secant_zero(a, b);
  return inside(x) ? x : std::numeric_limits<double>::quiet_NaN();
}

/// The accuracy a bracket must reach: the one the caller asked for at the
/// end nearer to 0.
double bracket_accuracy(double xacc, const Point& a, const Point& b) {
  return accuracy_at(xacc, std::min(std::fabs(a.x), std::fabs(b.x)));
}

/// Half of b - a without overflow.
double half_width(const Point& a, const Point& b) { return 0.5 * b.x - 0.5 * a.x; }

/// The ITP bound on the half width after the first evaluation: with n the
/// evaluations bisection needs after the ends to reach the accuracy,
/// accuracy * 2^(n + kSlack - 1); infinite when the accuracy can be 0
/// somewhere inside (a bracket across 0 with xacc 0) or n is huge.
double itp_reach(double xacc, const Point& a, const Point& b) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double smallest = (a.x < 0.0 && b.x > 0.0) ? xacc : bracket_accuracy(xacc, a, b);
  const double halvings_of = 2.0 * (half_width(a, b) / smallest);
  if (!(smallest > 0.0) || !(halvings_of < infinity)) return infinity;
  // n = ceil(log2(halvings_of)), from the binary exponent.
  int exponent = 0;
  const double mantissa = std::frexp(halvings_of, &exponent);
  const int halvings = std::max(mantissa == 0.5 ? exponent - 1 : exponent, 0);
  return std::ldexp(smallest, halvings + kSlack - 1);
}

}  // namespace

Outcome itp_inverse_cubic(SearchFunction& function, Point a, Point b, double xacc, Point& lo, Point& hi) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The points most recently dropped from the bracket, d the newer: with
  // the ends they feed the interpolation.
  Point d{nan, nan}, e{nan, nan};
  // The ITP guarantee: after k evaluations the half width is at most reach,
  // which halves at each evaluation.
  double reach = itp_reach(xacc, a, b);
  // The end (-1: a, +1: b, 0: neither) the last step replaced with poor
  // progress.
  int poor_side = 0;
  // For a and b, how many times in a row a step has replaced the end with
  // good progress: from 2 on, the end is converging on the root.
  int good_run[2] = {0, 0};
  // The end whose last replacement made poor progress (-1: a, +1: b, 0:
  // neither), until a step replaces it with good progress.
  int stuck_side = 0;

  for (;; reach *= 0.5) {
    const double half = half_width(a, b);
    const double accuracy = bracket_accuracy(xacc, a, b);
    const double mid = 0.5 * a.x + 0.5 * b.x;
    // Done at the accuracy, or at two adjacent doubles.
    if (2.0 * half <= accuracy || !(mid > a.x && mid < b.x)) break;

    // A proposal that rounds to an end is next to it when the end is
    // converging on the root (the end's clearance then moves it past the
    // root); at another end it says only that f is far larger at the other.
    auto usable = [&](double x) {
      return (x > a.x && x < b.x) || (x == a.x && good_run[0] >= 2) || (x == b.x && good_run[1] >= 2);
    };
    // Propose the interpolated zero, unless it lies next to an end that is
    // stuck on a flat stretch. After a step of poor progress (a flat or
    // strongly curved stretch), go at least as far as the midpoint from the
    // end that moved, further where the Illinois secant (the other end's
    // value halved) points.
    double x;
    if (poor_side == 0) {
      x = interpolated_zero(a, b, d, e);
      const double near = kStuckShare * (b.x - a.x);
      if (!usable(x) || (stuck_side < 0 && x - a.x < near) || (stuck_side > 0 && b.x - x < near)) x = mid;
    } else {
      const Point scaled_a{a.x, poor_side > 0 ? 0.5 * a.f : a.f};
      const Point scaled_b{b.x, poor_side < 0 ? 0.5 * b.f : b.f};
      const double illinois = secant_zero(scaled_a, scaled_b);
      x = !usable(illinois) ? mid : poor_side < 0 ? std::max(mid, illinois) : std::min(mid, illinois);
    }

    // Keep clear of the ends: a point next to a converged end is pushed far
    // enough past it to land on the root's other side.
    const double clearance = kEndDistance * accuracy;
    if (half <= clearance)
      x = mid;
    else if (x - a.x < clearance)
      x = a.x + clearance;
    else if (b.x - x < clearance)
      x = b.x - clearance;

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
    int& run = good_run[side < 0 ? 0 : 1];
    run = poor ? 0 : run + 1;
    if (poor)
      stuck_side = side;
    else if (stuck_side == side)
      stuck_side = 0;
    poor_side = poor && half_width(a, b) > 0.5 * half ? side : 0;
  }
  lo = a;
  hi = b;
  return Outcome::done;
}

}  // namespace kestrum_detail
