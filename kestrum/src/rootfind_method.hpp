// The bracketing root method behind c_rootfind, and the test that tells a zero from a pole or a jump.
#ifndef KESTRUM_SRC_ROOTFIND_METHOD_HPP_
#define KESTRUM_SRC_ROOTFIND_METHOD_HPP_

#include "search_function.hpp"

namespace kestrum_detail {

/// Evaluations the bracketing method may spend beyond bisection's count.
inline constexpr int kRootfindSlack = 5;
/// Bisections at most that the zero test adds below the accuracy.
inline constexpr int kResolveHalvings = 64;

/// Narrows the bracket [a, b] (a.x < b.x, f of opposite signs at the ends,
/// neither 0) until it is no wider than xacc + 4 eps min(|a|, |b|), or a
/// point where f is 0 is met. Inverse cubic, quadratic or linear
/// interpolation proposes each point, an Illinois secant after a step of
/// poor progress; a bisection budget in the manner of the ITP method keeps
/// the count within bisection's plus kRootfindSlack. On return [lo, hi] is
/// the last bracket (lo = hi: the zero found).
Outcome itp_inverse_cubic(SearchFunction& function, Point a, Point b, double xacc, Point& lo, Point& hi);

/// Whether the sign change of f across the converged bracket [lo, hi] is a
/// zero, judged against the starting ends [start_lo, start_hi]: set false
/// for a pole or a jump, where |f| does not fall towards the sign change,
/// and where |f| is infinite at an end. Unless |f| has fallen or a probe
/// beyond the bracket shows the growth of a simple zero, the bracket is
/// narrowed by up to kResolveHalvings bisections towards double resolution
/// (lo = hi: a point where f is 0) and probed again. Probes lie outside the
/// bracket and inside the starting interval.
Outcome sign_change_is_zero(SearchFunction& function, Point& lo, Point& hi, const Point& start_lo,
                            const Point& start_hi, bool& is_zero);

}  // namespace kestrum_detail

#endif  // KESTRUM_SRC_ROOTFIND_METHOD_HPP_
