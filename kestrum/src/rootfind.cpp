// c_rootfind: the argument checks, the ends, the hand-over to the bracketing method, and the zero test.
#include <cmath>
#include <utility>

#include "kestrum.h"
#include "rootfind_method.hpp"
#include "search_function.hpp"

namespace {

using kestrum_detail::Outcome;
using kestrum_detail::Point;

int32_t status_of(Outcome outcome) {
  switch (outcome) {
    case Outcome::done:
      return KESTRUM_ROOTFIND_FOUND;
    case Outcome::limit:
      return KESTRUM_ROOTFIND_MAX_ITERATIONS;
    case Outcome::aborted:
      return KESTRUM_ROOTFIND_ABORTED;
    case Outcome::nan:
      return KESTRUM_ROOTFIND_NAN_VALUE;
  }
  return KESTRUM_ROOTFIND_ABORTED;
}

bool same_sign(double u, double v) { return (u < 0.0) == (v < 0.0); }

int32_t rootfind(const kestrum_function& f, double x1, double x2, double xacc, double* eval_x,
                 double* eval_y) {
  kestrum_detail::SearchFunction function(f, eval_x, eval_y);
  // An end where f is 0 is the answer, and the cells already hold it.
  Point a, b;
  if (Outcome outcome = function.evaluate(x1, a); outcome != Outcome::done) return status_of(outcome);
  if (a.f == 0.0) return KESTRUM_ROOTFIND_FOUND;
  if (x2 == x1) return KESTRUM_ROOTFIND_NOT_BRACKETED;
  if (Outcome outcome = function.evaluate(x2, b); outcome != Outcome::done) return status_of(outcome);
  if (b.f == 0.0) return KESTRUM_ROOTFIND_FOUND;
  if (same_sign(a.f, b.f)) return KESTRUM_ROOTFIND_NOT_BRACKETED;

  if (b.x < a.x) std::swap(a, b);
  Point lo{}, hi{};
  Outcome outcome = kestrum_detail::itp_inverse_cubic(function, a, b, xacc, lo, hi);
  auto best = [&] { return std::fabs(lo.f) <= std::fabs(hi.f) ? lo : hi; };
  if (outcome == Outcome::done && lo.x != hi.x) {
    // A sign change where |f| does not fall is a pole or a jump, not a root.
    bool is_zero = true;
    outcome = kestrum_detail::sign_change_is_zero(function, lo, hi, a, b, is_zero);
    if (outcome == Outcome::done && !is_zero) {
      function.leave(best());
      return KESTRUM_ROOTFIND_NOT_A_ZERO;
    }
  }
  if (outcome == Outcome::done || outcome == Outcome::limit) function.leave(best());
  return status_of(outcome);
}

}  // namespace

extern "C" KESTRUM_API int32_t c_rootfind(const kestrum_function* f, double x1, double x2, double xacc,
                                          double* eval_x, double* eval_y) {
  if (!kestrum_detail::valid_search(f, x1, x2, xacc, eval_x, eval_y)) return KESTRUM_ROOTFIND_BAD_ARGUMENT;
  try {
    return rootfind(*f, x1, x2, xacc, eval_x, eval_y);
  } catch (...) {
    // A host function that throws through the C ABI has asked to stop.
    return KESTRUM_ROOTFIND_ABORTED;
  }
}
