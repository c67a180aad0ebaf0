// c_minmaxfind: the argument checks, the search for a bracket, and the hand-over to Brent's method.
#include <cmath>
#include <optional>
#include <utility>

#include "kestrum.h"
#include "minmaxfind_method.hpp"
#include "search_function.hpp"

namespace {

using kestrum_detail::Extremum;
using kestrum_detail::ExtremumBracket;
using kestrum_detail::kGoldenShare;
using kestrum_detail::Outcome;
using kestrum_detail::Point;

int32_t status_of(Outcome outcome, Extremum kind) {
  switch (outcome) {
    case Outcome::done:
      return kind == Extremum::minimum ? KESTRUM_MINMAXFIND_MINIMUM : KESTRUM_MINMAXFIND_MAXIMUM;
    case Outcome::limit:
      return KESTRUM_MINMAXFIND_MAX_ITERATIONS;
    case Outcome::aborted:
      return KESTRUM_MINMAXFIND_ABORTED;
    case Outcome::nan:
      return KESTRUM_MINMAXFIND_NAN_VALUE;
  }
  return KESTRUM_MINMAXFIND_ABORTED;
}

/// A bracket found, or the search's end without one.
struct Located {
  Outcome outcome = Outcome::done;
  std::optional<ExtremumBracket> bracket;
  Extremum kind = Extremum::minimum;
};

/// The point share of the way from p to q, without overflow on wide intervals.
double between(double p, double q, double share) { return (1.0 - share) * p + share * q; }

/// The next probe of a walk towards end: the vertex of the parabola through
/// end, inner and outer when it lies between end and inner, else the golden
/// point between them.
double walk_step(const Point& end, const Point& inner, const Point& outer) {
  const double r = (inner.x - end.x) * (inner.f - outer.f);
  const double q = (inner.x - outer.x) * (inner.f - end.f);
  const double p = (inner.x - outer.x) * q - (inner.x - end.x) * r;
  const double vertex = inner.x - p / (2.0 * (q - r));
  const bool inside =
      end.x < inner.x ? vertex > end.x && vertex < inner.x : vertex < end.x && vertex > inner.x;
  return inside ? vertex : between(end.x, inner.x, kGoldenShare);
}

ExtremumBracket ordered(const Point& p, const Point& inner, const Point& q) {
  return p.x < q.x ? ExtremumBracket{p, inner, q} : ExtremumBracket{q, inner, p};
}

/// A walk towards an end: end, the evaluated point next to it (inner) and
/// the one after that (outer).
struct Walk {
  Point end, inner, outer;
  bool done = false;
};

/// Walks towards the lower end low, where a minimum must show as a point
/// below it, and towards the higher end high, where a maximum must show as
/// a point above it, by turns, the end the curvature favours first; each
/// walk stops within the accuracy of its end. Every point evaluated so far
/// lies between the ends' values, so a probe below low or above high
/// brackets an extremum with its neighbours.
Located locate(kestrum_detail::SearchFunction& function, const Walk& to_low, const Walk& to_high,
               double xacc) {
  const Point& low = to_low.end;
  const Point& high = to_high.end;
  // First towards the end the curvature points at: where a concave f would
  // have its maximum, or a convex f its minimum. Taking turns bounds what a
  // walk the wrong way costs.
  const double slope_low = (to_low.inner.f - low.f) / std::fabs(to_low.inner.x - low.x);
  const double slope_high = (high.f - to_high.inner.f) / std::fabs(high.x - to_high.inner.x);
  const bool concave = slope_high < slope_low;
  Walk walks[2] = {concave ? to_high : to_low, concave ? to_low : to_high};
  for (int turn = 0; !walks[0].done || !walks[1].done; turn = 1 - turn) {
    Walk& walk = walks[turn];
    if (walk.done) continue;
    if (std::fabs(walk.inner.x - walk.end.x) <= kestrum_detail::accuracy_at(xacc, walk.end.x)) {
      walk.done = true;
      continue;
    }
    Point probe;
    if (Outcome outcome = function.evaluate(walk_step(walk.end, walk.inner, walk.outer), probe);
        outcome != Outcome::done)
      return Located{outcome, std::nullopt, Extremum::minimum};
    if (probe.f < low.f)
      return Located{Outcome::done, ordered(walk.end, probe, walk.inner), Extremum::minimum};
    if (probe.f > high.f)
      return Located{Outcome::done, ordered(walk.end, probe, walk.inner), Extremum::maximum};
    walk.outer = walk.inner;
    walk.inner = probe;
  }
  return {};
}

/// The golden start: the two golden-section points of [x1, x2] (equal
/// values there put the extremum of a unimodal f between them: their
/// midpoint is tried first), then a third towards the end beyond the lower
/// of them. Three interior points with the middle one lowest settle a
/// minimum's bracket without either end; otherwise the end on that side is
/// evaluated, which either closes a minimum's bracket next to it or shows f
/// falling to it, and then the other end, which may close a maximum's
/// bracket beyond the higher golden point. When none of that settles a
/// bracket, locate() walks from the points known towards both ends. ends
/// receives the ends evaluated, x1's first (nothing when neither was needed).
Located golden_start(kestrum_detail::SearchFunction& function, double x1, double x2, double xacc,
                     Point (&ends)[2], int& ends_known) {
  auto fail = [](Outcome outcome) { return Located{outcome, std::nullopt, Extremum::minimum}; };
  Point near1, near2;
  if (Outcome outcome = function.evaluate(between(x1, x2, kGoldenShare), near1); outcome != Outcome::done)
    return fail(outcome);
  if (Outcome outcome = function.evaluate(between(x2, x1, kGoldenShare), near2); outcome != Outcome::done)
    return fail(outcome);
  // The midpoint between golden points of equal value, when it was tried.
  std::optional<Point> middle;
  if (near1.f == near2.f) {
    if (Outcome outcome = function.evaluate(between(near1.x, near2.x, 0.5), middle.emplace());
        outcome != Outcome::done)
      return fail(outcome);
    if (middle->f < near1.f) return Located{Outcome::done, ordered(near1, *middle, near2), Extremum::minimum};
  }
  // The lower golden point and its side: a minimum, preferred, lies that way.
  const bool towards_x1 = near1.f <= near2.f;
  const Point& lower = towards_x1 ? near1 : near2;
  const Point& higher = towards_x1 ? near2 : near1;
  const double lower_end = towards_x1 ? x1 : x2, higher_end = towards_x1 ? x2 : x1;
  Point beyond;
  if (Outcome outcome = function.evaluate(between(lower_end, higher.x, kGoldenShare), beyond);
      outcome != Outcome::done)
    return fail(outcome);
  if (beyond.f > lower.f) return Located{Outcome::done, ordered(beyond, lower, higher), Extremum::minimum};

  // f falls from the golden points towards the lower end: a minimum next to
  // that end, or between the third point and the end below both, or none
  // on that side.
  Point end_lower, end_higher;
  if (Outcome outcome = function.evaluate(lower_end, end_lower); outcome != Outcome::done)
    return fail(outcome);
  if (end_lower.f > beyond.f)
    return Located{Outcome::done, ordered(end_lower, beyond, lower), Extremum::minimum};
  Point walked;
  if (Outcome outcome = function.evaluate(walk_step(end_lower, beyond, lower), walked);
      outcome != Outcome::done)
    return fail(outcome);
  if (walked.f < end_lower.f)
    return Located{Outcome::done, ordered(end_lower, walked, beyond), Extremum::minimum};
  if (Outcome outcome = function.evaluate(higher_end, end_higher); outcome != Outcome::done)
    return fail(outcome);
  ends[0] = towards_x1 ? end_lower : end_higher;
  ends[1] = towards_x1 ? end_higher : end_lower;
  ends_known = 2;
  if (middle && middle->f > end_higher.f)
    return Located{Outcome::done, ordered(near1, *middle, near2), Extremum::maximum};
  if (end_higher.f < higher.f)
    return Located{Outcome::done, ordered(lower, higher, end_higher), Extremum::maximum};
  if (walked.f > end_higher.f)
    return Located{Outcome::done, ordered(end_lower, walked, beyond), Extremum::maximum};
  // Every point so far rises from the lower end to the higher one.
  return locate(function, Walk{end_lower, walked, beyond}, Walk{end_higher, higher, lower}, xacc);
}

int32_t minmaxfind(const kestrum_function& f, double x1, double x2, double xacc, double* eval_x,
                   double* eval_y) {
  kestrum_detail::SearchFunction function(f, eval_x, eval_y);
  if (x2 == x1) {
    Point a;
    if (Outcome outcome = function.evaluate(x1, a); outcome != Outcome::done)
      return status_of(outcome, Extremum::minimum);
    return KESTRUM_MINMAXFIND_NO_EXTREMUM;
  }
  Point ends[2];
  int ends_known = 0;
  Located located = golden_start(function, x1, x2, xacc, ends, ends_known);
  if (located.outcome != Outcome::done) return status_of(located.outcome, located.kind);
  if (!located.bracket) {
    function.leave(ends[1].f < ends[0].f ? ends[1] : ends[0]);
    return KESTRUM_MINMAXFIND_NO_EXTREMUM;
  }
  Point best{};
  Outcome outcome = kestrum_detail::brent_extremum(function, *located.bracket, located.kind, xacc, best);
  if (outcome == Outcome::done || outcome == Outcome::limit) function.leave(best);
  return status_of(outcome, located.kind);
}

}  // namespace

extern "C" KESTRUM_API int32_t c_minmaxfind(const kestrum_function* f, double x1, double x2, double xacc,
                                            double* eval_x, double* eval_y) {
  if (!kestrum_detail::valid_search(f, x1, x2, xacc, eval_x, eval_y)) return KESTRUM_MINMAXFIND_BAD_ARGUMENT;
  try {
    return minmaxfind(*f, x1, x2, xacc, eval_x, eval_y);
  } catch (...) {
    // A host function that throws through the C ABI has asked to stop.
    return KESTRUM_MINMAXFIND_ABORTED;
  }
}
