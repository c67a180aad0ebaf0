// LS_FUNC3's residual pass for designs of powers, in double-double arithmetic, for iterative refinement.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ls_func3_methods.hpp"

namespace kestrum::ls {

namespace {

// Rows handled side by side: the loops over them are what the compiler vectorises.
constexpr int kBlock = 64;

// Double-double helpers (Dekker, Knuth): each leaves hi + lo equal to the
// exact result, or within a few units of 2^-104 of it. The products use a
// fused multiply-add for the exact low part.

[[gnu::always_inline]] inline void two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  const double v = s - a;
  e = (a - (s - v)) + (b - v);
}

[[gnu::always_inline]] inline void fast_two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  e = b - (s - a);
}

/// (hi, lo) := (hi, lo) + (b_hi, b_lo).
[[gnu::always_inline]] inline void add_dd(double& hi, double& lo, double b_hi, double b_lo) {
  double s, e;
  two_sum(hi, b_hi, s, e);
  e += lo + b_lo;
  fast_two_sum(s, e, hi, lo);
}

/// (hi, lo) := (hi, lo) + (b_hi, b_lo), leaving lo to gather the errors of
/// a long sum (it stays small against hi, so one final hi + lo rounds it).
[[gnu::always_inline]] inline void accumulate(double& hi, double& lo, double b_hi, double b_lo) {
  double s, e;
  two_sum(hi, b_hi, s, e);
  hi = s;
  lo += e + b_lo;
}

/// (hi, lo) * (b_hi, b_lo) into (p_hi, p_lo).
[[gnu::always_inline]] inline void mul_dd(double hi, double lo, double b_hi, double b_lo, double& p_hi,
                                          double& p_lo) {
  const double p = hi * b_hi;
  const double e = __builtin_fma(hi, b_hi, -p) + (hi * b_lo + lo * b_hi);
  fast_two_sum(p, e, p_hi, p_lo);
}

/// (hi, lo) * b, b a double, into (p_hi, p_lo): mul_dd without the
/// product of hi with b's low part, which is 0.
[[gnu::always_inline]] inline void mul_d(double hi, double lo, double b, double& p_hi, double& p_lo) {
  const double p = hi * b;
  const double e = __builtin_fma(hi, b, -p) + lo * b;
  fast_two_sum(p, e, p_hi, p_lo);
}

}  // namespace

KESTRUM_FMA_CLONES void residual_pass_double_double(const FitProblem& problem,
                                                    const std::vector<int32_t>& exponents,
                                                    const std::vector<double>& coefficients,
                                                    const std::vector<int32_t>& held_exponents,
                                                    const std::vector<double>& held_values, double* t_hi,
                                                    double* t_lo, double& chi_square, double& terms_norm2) {
  const int32_t n = problem.points();
  const std::size_t p = exponents.size(), held = held_exponents.size();
  int top = 0;
  for (int32_t e : exponents) top = std::max(top, static_cast<int>(e));
  for (int32_t e : held_exponents) top = std::max(top, static_cast<int>(e));
  const double* xs = problem.abscissas();
  const double* ys = problem.ordinates();
  const double* sigs = problem.deviations();

  // Per row slot of a block: the sums of t (one row of kBlock per
  // coefficient), of chi-square and of the size of the terms; the block's
  // powers, x^e at [e * kBlock + slot].
  const std::size_t powers_count = static_cast<std::size_t>(top + 1) * kBlock;
  std::vector<double> acc_hi(p * kBlock, 0.0), acc_lo(p * kBlock, 0.0), pw_hi(powers_count),
      pw_lo(powers_count);
  alignas(64) double chi_hi[kBlock] = {}, chi_lo[kBlock] = {}, size2[kBlock] = {};
  alignas(64) double x[kBlock], y[kBlock], sig[kBlock], mask[kBlock];
  alignas(64) double u_hi[kBlock], u_lo[kBlock], magnitude[kBlock];

  for (int32_t first = 0; first < n; first += kBlock) {
    // The block's points; slots past the end repeat the last point with weight 0.
    for (int l = 0; l < kBlock; ++l) {
      const int32_t i = std::min(first + l, n - 1);
      x[l] = xs[i];
      y[l] = ys[i];
      sig[l] = sigs[i];
      mask[l] = first + l < n ? 1.0 : 0.0;
    }
    // Powers of x by running products, each to double-double accuracy.
    for (int l = 0; l < kBlock; ++l) {
      pw_hi[l] = 1.0;
      pw_lo[l] = 0.0;
    }
    for (int e = 1; e <= top; ++e) {
      const double* prev_hi = pw_hi.data() + (e - 1) * kBlock;
      const double* prev_lo = pw_lo.data() + (e - 1) * kBlock;
      double* next_hi = pw_hi.data() + e * kBlock;
      double* next_lo = pw_lo.data() + e * kBlock;
      for (int l = 0; l < kBlock; ++l) mul_d(prev_hi[l], prev_lo[l], x[l], next_hi[l], next_lo[l]);
    }
    // u = y - held terms - fitted terms, and the sum of their magnitudes.
    for (int l = 0; l < kBlock; ++l) {
      u_hi[l] = y[l];
      u_lo[l] = 0.0;
      magnitude[l] = std::fabs(y[l]);
    }
    for (std::size_t h = 0; h < held + p; ++h) {
      const bool is_held = h < held;
      const double c = is_held ? held_values[h] : coefficients[h - held];
      const int e = is_held ? held_exponents[h] : exponents[h - held];
      const double* power_hi = pw_hi.data() + e * kBlock;
      const double* power_lo = pw_lo.data() + e * kBlock;
      for (int l = 0; l < kBlock; ++l) {
        double term_hi, term_lo;
        mul_d(power_hi[l], power_lo[l], -c, term_hi, term_lo);
        accumulate(u_hi[l], u_lo[l], term_hi, term_lo);
        magnitude[l] += std::fabs(term_hi);
      }
    }
    // 1 / sigma to double-double accuracy (the low part is the residual
    // 1 - w sigma, exact by the fused multiply-add, times w rather than
    // divided by sigma: a relative error of 2^-52 in a part below 2^-53 of
    // w, and one division a point fewer): the weighted residual s = u w
    // into chi-square, and s w, whose products with the powers are the
    // terms of t, into u.
    for (int l = 0; l < kBlock; ++l) {
      const double w_hi = 1.0 / sig[l];
      const double w_lo = __builtin_fma(-w_hi, sig[l], 1.0) * w_hi * mask[l];
      double s_hi, s_lo;
      mul_dd(u_hi[l], u_lo[l], w_hi * mask[l], w_lo, s_hi, s_lo);
      const double square = s_hi * s_hi;
      accumulate(chi_hi[l], chi_lo[l], square, __builtin_fma(s_hi, s_hi, -square));
      const double weighted_size = magnitude[l] * w_hi * mask[l];
      size2[l] += weighted_size * weighted_size;
      mul_dd(s_hi, s_lo, w_hi, w_lo, u_hi[l], u_lo[l]);
    }
    for (std::size_t j = 0; j < p; ++j) {
      const double* power_hi = pw_hi.data() + exponents[j] * kBlock;
      const double* power_lo = pw_lo.data() + exponents[j] * kBlock;
      double* sum_hi = acc_hi.data() + j * kBlock;
      double* sum_lo = acc_lo.data() + j * kBlock;
      for (int l = 0; l < kBlock; ++l) {
        const double product = power_hi[l] * u_hi[l];
        const double error =
            __builtin_fma(power_hi[l], u_hi[l], -product) + (power_hi[l] * u_lo[l] + power_lo[l] * u_hi[l]);
        accumulate(sum_hi[l], sum_lo[l], product, error);
      }
    }
  }
  // The slots' sums.
  double chi_sum_hi = 0.0, chi_sum_lo = 0.0;
  terms_norm2 = 0.0;
  for (int l = 0; l < kBlock; ++l) {
    add_dd(chi_sum_hi, chi_sum_lo, chi_hi[l], chi_lo[l]);
    terms_norm2 += size2[l];
  }
  chi_square = chi_sum_hi + chi_sum_lo;
  for (std::size_t j = 0; j < p; ++j) {
    double hi = 0.0, lo = 0.0;
    for (int l = 0; l < kBlock; ++l) add_dd(hi, lo, acc_hi[j * kBlock + l], acc_lo[j * kBlock + l]);
    t_hi[j] = hi;
    t_lo[j] = lo;
  }
}

}  // namespace kestrum::ls

namespace kestrum::ls {

// One clone for processors with AVX2 and fused multiply-add, as above.
KESTRUM_FMA_CLONES void weighted_moments_double_double(const FitProblem& problem, int32_t top, double* m_hi,
                                                       double* m_lo) {
  const int32_t n = problem.points();
  const double* xs = problem.abscissas();
  const double* sigs = problem.deviations();
  const std::size_t count = static_cast<std::size_t>(top + 1) * kBlock;
  std::vector<double> acc_hi(count, 0.0), acc_lo(count, 0.0);
  alignas(64) double x[kBlock], sig[kBlock], mask[kBlock];
  alignas(64) double pw_hi[kBlock], pw_lo[kBlock], w2_hi[kBlock], w2_lo[kBlock];

  for (int32_t first = 0; first < n; first += kBlock) {
    // The block's points; slots past the end repeat the last point with weight 0.
    for (int l = 0; l < kBlock; ++l) {
      const int32_t i = std::min(first + l, n - 1);
      x[l] = xs[i];
      sig[l] = sigs[i];
      mask[l] = first + l < n ? 1.0 : 0.0;
    }
    // 1 / sigma^2 to double-double accuracy (1 / sigma's low part as in the
    // residual pass), 0 past the end.
    for (int l = 0; l < kBlock; ++l) {
      const double w_hi = 1.0 / sig[l];
      const double w_lo = __builtin_fma(-w_hi, sig[l], 1.0) * w_hi;
      mul_dd(w_hi, w_lo, w_hi, w_lo, w2_hi[l], w2_lo[l]);
      w2_hi[l] *= mask[l];
      w2_lo[l] *= mask[l];
      pw_hi[l] = 1.0;
      pw_lo[l] = 0.0;
    }
    // x^q / sigma^2 into the sums, x^q by running products.
    for (int32_t q = 0; q <= top; ++q) {
      if (q > 0)
        for (int l = 0; l < kBlock; ++l) mul_d(pw_hi[l], pw_lo[l], x[l], pw_hi[l], pw_lo[l]);
      double* sum_hi = acc_hi.data() + static_cast<std::size_t>(q) * kBlock;
      double* sum_lo = acc_lo.data() + static_cast<std::size_t>(q) * kBlock;
      for (int l = 0; l < kBlock; ++l) {
        double term_hi, term_lo;
        mul_dd(pw_hi[l], pw_lo[l], w2_hi[l], w2_lo[l], term_hi, term_lo);
        add_dd(sum_hi[l], sum_lo[l], term_hi, term_lo);
      }
    }
  }
  for (int32_t q = 0; q <= top; ++q) {
    double hi = 0.0, lo = 0.0;
    for (int l = 0; l < kBlock; ++l)
      add_dd(hi, lo, acc_hi[static_cast<std::size_t>(q) * kBlock + l],
             acc_lo[static_cast<std::size_t>(q) * kBlock + l]);
    m_hi[q] = hi;
    m_lo[q] = lo;
  }
}

}  // namespace kestrum::ls

namespace kestrum::ls {

void gram_residual_double_double(const double* g_hi, const double* g_lo, std::size_t p, const double* w,
                                 std::size_t j, double* residual) {
  for (std::size_t a = 0; a < p; ++a) {
    double hi = a == j ? 1.0 : 0.0, lo = 0.0;
    for (std::size_t b = 0; b < p; ++b) {
      double term_hi, term_lo;
      mul_d(g_hi[a + b * p], g_lo[a + b * p], -w[b], term_hi, term_lo);
      add_dd(hi, lo, term_hi, term_lo);
    }
    residual[a] = hi + lo;
  }
}

}  // namespace kestrum::ls
