// LS_FUNC3_POLYNOMIAL's design: powers of the abscissas by running products, checked once per block.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "ls_func3_methods.hpp"

namespace kestrum::ls {

namespace {

// All exponent bits of a double's high word set: an infinity or a NaN.
constexpr std::uint32_t kExponentBits = 0x7ff00000;

}  // namespace

KESTRUM_FMA_CLONES bool polynomial_rows(const FitProblem& problem, const std::vector<double>& coefs,
                                        const std::vector<char>& held_flag, int32_t first, int32_t count,
                                        double* columns, std::ptrdiff_t stride, double* rhs) {
  const double* xs = problem.abscissas() + first;
  const double* ys = problem.ordinates() + first;
  const double* sig = problem.deviations() + first;
  double weight[kPolynomialBlock], power[kPolynomialBlock], value[kPolynomialBlock], held[kPolynomialBlock];
  for (int32_t i = 0; i < count; ++i) {
    weight[i] = 1.0 / sig[i];
    power[i] = 1.0;
    value[i] = 0.0;
    held[i] = 0.0;
  }
  // Term k: x^k from x^(k-1) (x^0 = 1, x^1 = x), summed in ascending order
  // as the model sums its terms, and entered in the design as the model's
  // basis value would be.
  double* entries = columns;
  for (std::size_t k = 0; k < coefs.size(); ++k) {
    const double c = coefs[k];
    if (held_flag[k]) {
      for (int32_t i = 0; i < count; ++i) {
        const double p = k == 0 ? 1.0 : k == 1 ? xs[i] : power[i] * xs[i];
        power[i] = p;
        value[i] = p * c + value[i];
        held[i] = p * c + held[i];
      }
    } else {
      for (int32_t i = 0; i < count; ++i) {
        const double p = k == 0 ? 1.0 : k == 1 ? xs[i] : power[i] * xs[i];
        power[i] = p;
        value[i] = p * c + value[i];
        entries[i] = p * weight[i];
      }
      entries += stride;
    }
  }
  // An overflowed power makes its term, and so the value, infinite or
  // NaN (times a zero coefficient); an overflowed or invalid sum does too.
  // A finite value at every point therefore means the model would raise
  // no fault anywhere.
  // (The test reads the exponent bits from each value's high 32-bit word,
  // so that it runs on whole vectors even with only SSE2.)
  std::uint32_t not_finite = 0;
  for (int32_t i = 0; i < count; ++i) {
    const auto high_word = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value[i]) >> 32);
    not_finite |= (~high_word & kExponentBits) == 0;
  }
  if (not_finite != 0) return false;
  for (int32_t i = 0; i < count; ++i) rhs[i] = (ys[i] - held[i]) * weight[i];
  return true;
}

bool polynomial_design(FitProblem& problem, LinearDesign& design) {
  const int32_t n = problem.points();
  design.reset(n, problem.free_count());
  std::vector<double> coefs;
  std::vector<char> held_flag;
  describe_terms(problem, design, coefs, held_flag);
  double* a = design.a.data();  // column-major, n rows
  for (int32_t first = 0; first < n; first += kPolynomialBlock) {
    const int32_t count = std::min(kPolynomialBlock, n - first);
    if (!polynomial_rows(problem, coefs, held_flag, first, count, a + first, n, design.b.data() + first))
      return false;
  }
  leave_polynomial_cells(problem, coefs);
  design.powers = true;
  design.problem = &problem;
  return true;
}

void leave_polynomial_cells(FitProblem& problem, const std::vector<double>& coefs) {
  const int32_t n = problem.points();
  if (n == 0) return;
  double* basis = problem.basis();
  const double last = problem.abscissas()[n - 1];
  double p = 1.0, total = 0.0;
  for (int32_t k = 0; k < problem.coefficients(); ++k) {
    if (k == 1)
      p = last;
    else if (k > 1)
      p = p * last;
    total = p * coefs[k] + total;
    basis[k] = p;
  }
  problem.set_cells(last, total);
}

}  // namespace kestrum::ls
