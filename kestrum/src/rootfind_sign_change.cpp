// Telling a zero from a pole or a jump once the bracket has converged onto a sign change.
#include <algorithm>
#include <cmath>

#include "rootfind_method.hpp"

namespace kestrum_detail {

namespace {

/// |f| at both ends of the converged bracket at least this share of the
/// smaller |f| at the starting ends: f has not fallen towards the sign
/// change, so a probe decides. Below it the sign change is taken as a zero.
constexpr double kUnfallenShare = 0x1p-20;
/// The probe's distance beyond the bracket, in bracket widths.
constexpr double kProbeWidths = 16.0;
/// Near a zero |f| grows linearly or faster away from it: at kProbeWidths
/// beyond the bracket, by at least kProbeWidths + 1 times for a simple zero.
/// Growth below this factor marks a pole (|f| falls) or a jump (it stays).
constexpr double kZeroGrowth = 4.0;

}  // namespace

Outcome sign_change_is_zero(SearchFunction& function, const Point& lo, const Point& hi, const Point& start_lo,
                            const Point& start_hi, bool& is_zero) {
  is_zero = true;
  const double smaller_start = std::min(std::fabs(start_lo.f), std::fabs(start_hi.f));
  if (std::min(std::fabs(lo.f), std::fabs(hi.f)) < kUnfallenShare * smaller_start) return Outcome::done;

  // Probe beyond the end where |f| is smaller, or beyond the other when
  // the starting interval leaves no room there.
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
  is_zero = std::fabs(probe.f) >= kZeroGrowth * std::fabs(end.f);
  return Outcome::done;
}

}  // namespace kestrum_detail
