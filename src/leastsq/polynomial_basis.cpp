// The built-in polynomial model: a fast pass checked once, and the exact pass on a fault.
#include "leastsq/polynomial_basis.hpp"

#include <cmath>
#include <cstring>

#include "frame/float_check.hpp"
#include "leastsq/coefficient_slots.hpp"

namespace orvalisx::detail::leastsq {

namespace {

/// x to the power e by the Double power operation; x^0 = 1 and x^1 = x are
/// what it gives for every x, so those skip the call.
inline Double power(Double x, Long e) {
  if (e == 0) return 1.0;
  if (e == 1) return x;
  return std::pow(x, static_cast<Double>(e));
}

/// Store by store, testing each sum: the order of stores of a fault.
void evaluate_checked(ThreadState& state, FitWorkspace& fit) {
  clear_fp_flags();
  state.eval_y = 0.0;
  for (Long k = 1; k <= fit.coef_count; ++k) {
    if (k > kLastCoefficientSlot) raise_error(err::subscript);
    Double p = power(state.eval_x, k - 1);
    state.eval_y = checked(p * fit.coef_table[k] + state.eval_y);
    fit.basis_table[k - 1] = p;
  }
}

}  // namespace

void evaluate_polynomial(ThreadState& state, FitWorkspace& fit) {
  const Long count = fit.coef_count;
  if (count > kLastCoefficientSlot) return evaluate_checked(state, fit);

  // The whole sum into locals, tested once; committed when clean. Flags the
  // caller left raised send it to the checked pass as well, which clears
  // them first: one flag read per evaluation.
  Double powers[kLastCoefficientSlot];
  Double sum = 0.0;
  const Double x = state.eval_x;
  for (Long k = 1; k <= count; ++k) {
    Double p = power(x, k - 1);
    sum = p * fit.coef_table[k] + sum;
    powers[k - 1] = p;
  }
  fp_barrier(sum);
  if (fp_flags_raised()) [[unlikely]]
    return evaluate_checked(state, fit);
  state.eval_y = sum;
  std::memcpy(fit.basis_table.data(), powers, static_cast<std::size_t>(count) * sizeof(Double));
}

}  // namespace orvalisx::detail::leastsq
