// The bracketing root method behind c_rootfind.
#ifndef KESTRUM_SRC_ROOTFIND_METHOD_HPP_
#define KESTRUM_SRC_ROOTFIND_METHOD_HPP_

#include "search_function.hpp"

namespace kestrum_detail {

/// Narrows the bracket [a, b] (a.x < b.x, f of opposite signs at the ends,
/// neither 0) until it is no wider than xacc + 4 eps min(|a|, |b|), or a
/// point where f is 0 is met. Inverse cubic, quadratic or linear
/// interpolation proposes each point; a bisection budget in the manner of
/// the ITP method keeps the count within bisection's plus a few. On done and
/// on limit, best is the end with the smaller |f| (or the zero found).
Outcome itp_inverse_cubic(SearchFunction& function, Point a, Point b, double xacc, Point& best);

}  // namespace kestrum_detail

#endif  // KESTRUM_SRC_ROOTFIND_METHOD_HPP_
