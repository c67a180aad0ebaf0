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

/// A bracket found, or the search's end without one (then the end where f
/// is smaller).
struct Located {
  Outcome outcome = Outcome::done;
  std::optional<ExtremumBracket> bracket;
  Extremum kind = Extremum::minimum;
  Point smaller_end{};
};

Located failed(Outcome outcome) { return Located{outcome, std::nullopt, Extremum::minimum}; }

/// The point share of the way from p to q, without overflow on wide intervals.
double between(double p, double q, double share) { return (1.0 - share) * p + share * q; }

/// The vertex of the parabola through p, q and r (not finite when they lie
/// on a line).
double parabola_vertex(const Point& p, const Point& q, const Point& r) {
  const double a = (q.x - p.x) * (q.f - r.f);
  const double b = (q.x - r.x) * (q.f - p.f);
  return q.x - ((q.x - r.x) * b - (q.x - p.x) * a) / (2.0 * (b - a));
}

/// Whether x lies strictly between p and q (either order).
bool strictly_between(double x, double p, double q) { return p < q ? x > p && x < q : x < p && x > q; }

/// The next probe of a walk towards end: the vertex of the parabola through
/// end, inner and outer when it lies between end and inner, else the golden
/// point between them.
double walk_step(const Point& end, const Point& inner, const Point& outer) {
  const double vertex = parabola_vertex(end, inner, outer);
  return strictly_between(vertex, end.x, inner.x) ? vertex : between(end.x, inner.x, kGoldenShare);
}

/// Which extremum three neighbouring points bracket: a minimum where inner
/// lies below both others, a maximum where it lies above both.
std::optional<Extremum> bracketed(const Point& p, const Point& inner, const Point& q) {
  if (inner.f < p.f && inner.f < q.f) return Extremum::minimum;
  if (inner.f > p.f && inner.f > q.f) return Extremum::maximum;
  return std::nullopt;
}

/// The bracket of p, inner and q (either order), holding kind.
Located located(const Point& p, const Point& inner, const Point& q, Extremum kind) {
  return Located{Outcome::done, p.x < q.x ? ExtremumBracket{p, inner, q} : ExtremumBracket{q, inner, p},
                 kind};
}

/// A walk towards the end at end_x from the two evaluated points next to
/// it, inner the nearer. Its first step evaluates the end.
struct Walk {
  double end_x;
  Point inner, outer;
  std::optional<Point> end{};
  bool done = false;
};

/// Walks towards both ends by turns, walks[0] first. Each walk's points
/// rise or fall monotonically towards its end: a step that breaks that
/// brackets an extremum with its neighbours. A walk stops within the
/// accuracy of its end; when both have, f rises or falls from one end to
/// the other through every point evaluated.
Located walk_to_ends(kestrum_detail::SearchFunction& function, Walk (&walks)[2], double xacc) {
  for (int turn = 0; !walks[0].done || !walks[1].done; turn = 1 - turn) {
    Walk& walk = walks[turn];
    if (walk.done) continue;
    Point probe;
    if (!walk.end) {
      if (Outcome outcome = function.evaluate(walk.end_x, probe); outcome != Outcome::done)
        return failed(outcome);
      walk.end = probe;
      if (auto kind = bracketed(probe, walk.inner, walk.outer))
        return located(probe, walk.inner, walk.outer, *kind);
      continue;
    }
    if (std::fabs(walk.inner.x - walk.end->x) <= kestrum_detail::accuracy_at(xacc, walk.end->x)) {
      walk.done = true;
      continue;
    }
    if (Outcome outcome = function.evaluate(walk_step(*walk.end, walk.inner, walk.outer), probe);
        outcome != Outcome::done)
      return failed(outcome);
    if (auto kind = bracketed(*walk.end, probe, walk.inner))
      return located(*walk.end, probe, walk.inner, *kind);
    walk.outer = walk.inner;
    walk.inner = probe;
  }
  const Point& smaller = walks[1].end->f < walks[0].end->f ? *walks[1].end : *walks[0].end;
  return Located{Outcome::done, std::nullopt, Extremum::minimum, smaller};
}

/// The golden start: the two golden-section points of [x1, x2] (equal
/// values there put the extremum of a unimodal f between them: their
/// midpoint is tried first), then a third towards the end beyond the lower
/// of them. Three interior points with the middle one lowest settle a
/// minimum's bracket without either end. Otherwise f falls from the golden
/// points through the third towards that end, and the vertex of the
/// parabola through the three, where it lies on that side, may settle one
/// (beside the third point, or beyond it with the third point lowest). The
/// walks towards both ends go on from the points next to each, the lower
/// end's first.
Located golden_start(kestrum_detail::SearchFunction& function, double x1, double x2, double xacc) {
  Point near1, near2;
  if (Outcome outcome = function.evaluate(between(x1, x2, kGoldenShare), near1); outcome != Outcome::done)
    return failed(outcome);
  if (Outcome outcome = function.evaluate(between(x2, x1, kGoldenShare), near2); outcome != Outcome::done)
    return failed(outcome);
  if (near1.f == near2.f) {
    Point middle;
    if (Outcome outcome = function.evaluate(between(near1.x, near2.x, 0.5), middle); outcome != Outcome::done)
      return failed(outcome);
    if (auto kind = bracketed(near1, middle, near2)) return located(near1, middle, near2, *kind);
  }
  // The lower golden point and its side: a minimum, preferred, lies that way.
  const bool towards_x1 = near1.f <= near2.f;
  const Point& lower = towards_x1 ? near1 : near2;
  const Point& higher = towards_x1 ? near2 : near1;
  const double lower_end = towards_x1 ? x1 : x2, higher_end = towards_x1 ? x2 : x1;
  Point beyond;
  if (Outcome outcome = function.evaluate(between(lower_end, higher.x, kGoldenShare), beyond);
      outcome != Outcome::done)
    return failed(outcome);
  if (auto kind = bracketed(beyond, lower, higher)) return located(beyond, lower, higher, *kind);

  Walk walks[2] = {{lower_end, beyond, lower}, {higher_end, higher, lower}};
  // Between the lower end and the lower golden point, the vertex of a
  // parabola through points that fall towards that end is its minimum.
  if (const double vertex = parabola_vertex(beyond, lower, higher);
      strictly_between(vertex, lower_end, lower.x) && vertex != beyond.x) {
    Point probe;
    if (Outcome outcome = function.evaluate(vertex, probe); outcome != Outcome::done) return failed(outcome);
    if (strictly_between(vertex, lower_end, beyond.x)) {
      if (auto kind = bracketed(probe, beyond, lower)) return located(probe, beyond, lower, *kind);
      walks[0] = Walk{lower_end, probe, beyond};
    } else {
      if (auto kind = bracketed(beyond, probe, lower)) return located(beyond, probe, lower, *kind);
      walks[0] = Walk{lower_end, beyond, probe};
    }
  }
  return walk_to_ends(function, walks, xacc);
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
  const Located start = golden_start(function, x1, x2, xacc);
  if (start.outcome != Outcome::done) return status_of(start.outcome, start.kind);
  if (!start.bracket) {
    function.leave(start.smaller_end);
    return KESTRUM_MINMAXFIND_NO_EXTREMUM;
  }
  Point best{};
  Outcome outcome = kestrum_detail::brent_extremum(function, *start.bracket, start.kind, xacc, best);
  if (outcome == Outcome::done || outcome == Outcome::limit) function.leave(best);
  return status_of(outcome, start.kind);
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
