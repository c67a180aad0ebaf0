// The extremum method behind c_minmaxfind.
#ifndef KESTRUM_SRC_MINMAXFIND_METHOD_HPP_
#define KESTRUM_SRC_MINMAXFIND_METHOD_HPP_

#include "search_function.hpp"

namespace kestrum_detail {

/// The golden-section share, (3 - sqrt(5)) / 2.
inline constexpr double kGoldenShare = 0.3819660112501051;

/// Which extremum a bracket holds.
enum class Extremum { minimum, maximum };

/// Three points left.x < inner.x < right.x, f at inner below both ends
/// (minimum) or above both (maximum).
struct ExtremumBracket {
  Point left, inner, right;
};

/// Brent's parabolic and golden-section search, started from a bracket
/// whose three points feed the first parabola. Narrows it until the best
/// point lies within xacc + 4 eps |x| of both ends. On done and on limit,
/// best is the best point found.
Outcome brent_extremum(SearchFunction& function, const ExtremumBracket& bracket, Extremum kind, double xacc,
                       Point& best);

}  // namespace kestrum_detail

#endif  // KESTRUM_SRC_MINMAXFIND_METHOD_HPP_
