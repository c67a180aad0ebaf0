// The host function of a search as Kestrum sees it: cells, evaluation count, outcomes.
#ifndef KESTRUM_SRC_SEARCH_FUNCTION_HPP_
#define KESTRUM_SRC_SEARCH_FUNCTION_HPP_

#include <cmath>
#include <cstdint>
#include <limits>

#include "kestrum.h"

namespace kestrum_detail {

/// A point of the search with its function value.
struct Point {
  double x;
  double f;
};

/// How an evaluation, and so a search, ended.
enum class Outcome { done, limit, aborted, nan };

/// Evaluates the host function through the cells: stores x, calls it, reads
/// the value. Counts the evaluations and refuses one past the limit.
class SearchFunction {
 public:
  SearchFunction(const kestrum_function& function, double* x_cell, double* y_cell)
      : function_(function), x_cell_(x_cell), y_cell_(y_cell) {}

  /// f(x) into point, or why there is none.
  Outcome evaluate(double x, Point& point) {
    if (evaluations_ == KESTRUM_SEARCH_MAX_EVALUATIONS) return Outcome::limit;
    ++evaluations_;
    *x_cell_ = x;
    if (function_.call(function_.ctx) != 0) return Outcome::aborted;
    point = {x, *y_cell_};
    return std::isnan(point.f) ? Outcome::nan : Outcome::done;
  }

  /// Leaves a point in the cells: the answer of the search.
  void leave(const Point& point) const {
    *x_cell_ = point.x;
    *y_cell_ = point.f;
  }

  int32_t evaluations() const { return evaluations_; }
  /// Evaluations left before the limit.
  int32_t remaining() const { return KESTRUM_SEARCH_MAX_EVALUATIONS - evaluations_; }

 private:
  const kestrum_function& function_;
  double* x_cell_;
  double* y_cell_;
  int32_t evaluations_ = 0;
};

/// Whether the arguments common to both searches are usable.
inline bool valid_search(const kestrum_function* f, double x1, double x2, double xacc,
                         const double* eval_x, const double* eval_y) {
  return f != nullptr && f->call != nullptr && eval_x != nullptr && eval_y != nullptr &&
         std::isfinite(x1) && std::isfinite(x2) && !std::isnan(xacc) && xacc >= 0.0;
}

/// The accuracy wanted at x: xacc plus four ulps' worth of |x|, so that an
/// xacc below the spacing of doubles still ends.
inline double accuracy_at(double xacc, double x) {
  return xacc + 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(x);
}

}  // namespace kestrum_detail

#endif  // KESTRUM_SRC_SEARCH_FUNCTION_HPP_
