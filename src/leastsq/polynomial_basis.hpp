// The built-in polynomial model of LeastSqX over the thread's evaluation cells and fit state.
#ifndef ORVALISX_SRC_LEASTSQ_POLYNOMIAL_BASIS_HPP_
#define ORVALISX_SRC_LEASTSQ_POLYNOMIAL_BASIS_HPP_

#include "frame/thread_state.hpp"
#include "leastsq/fit_workspace.hpp"

namespace orvalisx::detail::leastsq {

/// eval_y := sum over k = 1..coef_count of eval_x^(k-1) * coef_table[k],
/// with basis_table[k-1] := eval_x^(k-1). An arithmetic fault raises 6 or
/// 11 with the stores before it kept; a slot above kLastCoefficientSlot raises 9.
/// Flags left by the caller (the companion library) do not count.
void evaluate_polynomial(ThreadState& cells, FitWorkspace& fit);

}  // namespace orvalisx::detail::leastsq

#endif  // ORVALISX_SRC_LEASTSQ_POLYNOMIAL_BASIS_HPP_
