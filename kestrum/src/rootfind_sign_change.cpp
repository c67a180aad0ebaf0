// Telling a zero from a pole or a jump once the bracket has converged onto a sign change.
#include <algorithm>
#include <cmath>
#include <limits>

#include "rootfind_method.hpp"

namespace kestrum_detail {

namespace {

/// |f| at both ends of the converged bracket at least this share of the
/// smaller finite |f| at the starting ends: f has not fallen towards the
/// sign change, so a probe decides. Below it the sign change is a zero.
constexpr double kUnfallenShare = 0x1p-20;
/// The probe's distance beyond the bracket, in bracket widths.
constexpr double kProbeWidths = 16.0;
/// Near a simple zero |f| grows linearly away from it: at kProbeWidths
/// beyond the converged bracket, by kProbeWidths + 1 times at least.
/// Growth by this factor settles it as a zero at once.
constexpr double kSimpleZeroGrowth = 4.0;
/// Near any zero r, |f| grows at least as |x - r|^p does: at kProbeWidths
/// beyond the bracket by 17^p times, 1.15 for p = 0.05. At a pole |f|
/// falls away from the sign change; at a jump resolved to neighbouring
/// doubles it stays as it is.
constexpr double kZeroGrowth = 1.1;

bool same_sign(double u, double v) { return (u < 0.0) == (v < 0.0); }

/// |f| at the ends of a bracket, the smaller and the larger.
double smaller_magnitude(const Point& lo, const Point& hi) {
  return std::min(std::fabs(lo.f), std::fabs(hi.f));
}
double larger_magnitude(const Point& lo, const Point& hi) {
  return std::max(std::fabs(lo.f), std::fabs(hi.f));
}

/// Probes beyond the end of [lo, hi] where |f| is smaller (beyond the other
/// when the starting interval leaves no room there): grown tells whether
/// |f| there is at least growth times |f| at the nearer end. With room on
/// neither side nothing is evaluated and the sign change counts as a zero.
Outcome probe_growth(SearchFunction& function, const Point& lo, const Point& hi, const Point& start_lo,
                     const Point& start_hi, double growth, bool& grown) {
  grown = true;
  const double distance = kProbeWidths * (hi.x - lo.x);
  const bool lo_smaller = std::fabs(lo.f) <= std::fabs(hi.f);
  const bool room_below = lo.x - start_lo.x >= distance;
  const bool room_above = start_hi.x - hi.x >= distance;
  if (!room_below && !room_above) return Outcome::done;
  const bool below = room_below && (lo_smaller || !room_above);
  const Point& end = below ? lo : hi;
  Point probe;
  if (Outcome outcome = function.evaluate(below ? lo.x - distance : hi.x + distance, probe);
      outcome != Outcome::done)
    return outcome;
  grown = std::fabs(probe.f) >= growth * std::fabs(end.f);
  return Outcome::done;
}

}  // namespace

Outcome sign_change_is_zero(SearchFunction& function, Point& lo, Point& hi, const Point& start_lo,
                            const Point& start_hi, bool& is_zero) {
  is_zero = true;
  // The scale |f| must fall below: the smaller finite |f| at the starting
  // ends (an infinite one says nothing about how far f has fallen).
  const double infinity = std::numeric_limits<double>::infinity();
  double reference = infinity;
  for (const Point* end : {&start_lo, &start_hi})
    if (std::fabs(end->f) < infinity) reference = std::min(reference, std::fabs(end->f));
  auto fallen = [&] {
    return reference < infinity && smaller_magnitude(lo, hi) < kUnfallenShare * reference;
  };
  if (fallen()) return Outcome::done;

  // Finite ends, and |f| growing away from them as near a simple zero: a zero.
  if (larger_magnitude(lo, hi) < infinity) {
    bool grown = false;
    if (Outcome outcome = probe_growth(function, lo, hi, start_lo, start_hi, kSimpleZeroGrowth, grown);
        outcome != Outcome::done || grown)
      return outcome;
  }

  // Resolve the sign change towards double resolution by bisection, until
  // |f| falls (a steep zero), f is 0, the ends are neighbouring doubles, |f|
  // has risen at both ends above where it stood (a pole: nothing more to
  // learn), or kResolveHalvings are spent; one evaluation stays for the probe.
  const double risen_above = larger_magnitude(lo, hi);
  for (int halvings = 0; halvings < kResolveHalvings && function.remaining() > 1; ++halvings) {
    const double mid = 0.5 * lo.x + 0.5 * hi.x;
    if (!(mid > lo.x && mid < hi.x) || smaller_magnitude(lo, hi) > risen_above) break;
    Point c;
    if (Outcome outcome = function.evaluate(mid, c); outcome != Outcome::done) return outcome;
    if (c.f == 0.0) {
      lo = hi = c;
      return Outcome::done;
    }
    (same_sign(c.f, lo.f) ? lo : hi) = c;
    if (fallen()) return Outcome::done;
  }

  // A point where |f| is infinite is no zero, nor a jump to one; elsewhere
  // |f| must grow away from the sign change as near a zero of any power.
  if (!(larger_magnitude(lo, hi) < infinity)) {
    is_zero = false;
    return Outcome::done;
  }
  return probe_growth(function, lo, hi, start_lo, start_hi, kZeroGrowth, is_zero);
}

}  // namespace kestrum_detail
