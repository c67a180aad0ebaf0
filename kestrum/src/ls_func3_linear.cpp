// LS_FUNC3 for models linear in their coefficients: the design and its orthogonal solve.
#include <algorithm>
#include <vector>
#include <cmath>
#include <limits>

#include "ls_func3_methods.hpp"
#include "ls_func3_pivoted_qr.hpp"

namespace kestrum::ls {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// The double solve is kept when its estimated relative error is below this.
constexpr double kDoubleErrorBound = 1e-12;

/// Power-of-two column scales that give each column a norm in [1, 2), so
/// that scaling is exact; false when a column is zero.
bool scale_columns(Eigen::MatrixXd& a, Eigen::VectorXd& scale) {
  scale.resize(a.cols());
  for (Eigen::Index j = 0; j < a.cols(); ++j) {
    // The plain norm, unless its square may have left the range of doubles.
    double norm = a.col(j).norm();
    if (!(norm > 1e-150 && norm < 1e150)) norm = a.col(j).stableNorm();
    if (!(norm > 0.0) || !std::isfinite(norm)) return false;
    scale[j] = std::ldexp(1.0, -std::ilogb(norm));
    a.col(j) *= scale[j];
  }
  return true;
}

/// The scaled problem min |A z - b| in binary128, column-major.
struct WideProblem {
  std::size_t rows, cols;
  std::vector<Wide> a, b;
};

/// The scaled design in binary128: from the double design, or from exact
/// powers of the abscissas when the basis values are powers.
WideProblem widen(const LinearDesign& design, const Eigen::VectorXd& scale, std::size_t rows) {
  const std::size_t cols = static_cast<std::size_t>(scale.size());
  WideProblem wide{rows, cols, std::vector<Wide>(rows * cols), std::vector<Wide>(rows)};
  if (!design.powers) {
    for (std::size_t j = 0; j < cols; ++j)
      for (std::size_t i = 0; i < rows; ++i) wide.a[i + j * rows] = design.a(i, j);
    for (std::size_t i = 0; i < rows; ++i) wide.b[i] = design.b[i];
    return wide;
  }
  int32_t top = 0;
  for (int32_t e : design.exponents) top = std::max(top, e);
  for (int32_t e : design.held_exponents) top = std::max(top, e);
  std::vector<Wide> powers(static_cast<std::size_t>(top) + 1);
  for (std::size_t i = 0; i < rows; ++i) {
    const int32_t point = static_cast<int32_t>(i) + 1;
    Wide x = design.problem->x(point), sig = design.problem->sig(point);
    powers[0] = 1;
    for (std::size_t e = 1; e < powers.size(); ++e) powers[e] = powers[e - 1] * x;
    for (std::size_t j = 0; j < cols; ++j) wide.a[i + j * rows] = powers[design.exponents[j]] / sig * scale[j];
    Wide held = 0;
    for (std::size_t h = 0; h < design.held_exponents.size(); ++h)
      held += Wide(design.held_values[h]) * powers[design.held_exponents[h]];
    wide.b[i] = (Wide(design.problem->y(point)) - held) / sig;
  }
  return wide;
}

/// The solve in binary128: z and the deviations of z, in column order.
void solve_wide(const WideProblem& problem, Eigen::VectorXd& z, std::vector<double>& deviations) {
  const std::size_t cols = problem.cols;
  PivotedQr<Wide> qr(problem.a, problem.rows, cols);
  std::vector<Wide> qtb = problem.b;
  qr.apply_qt(qtb);
  std::vector<Wide> w = qr.solve_r(std::move(qtb));
  std::vector<Wide> inverse = qr.r_inverse();
  for (std::size_t i = 0; i < cols; ++i) {
    Wide row = 0;
    for (std::size_t k = i; k < cols; ++k) row += inverse[i + k * cols] * inverse[i + k * cols];
    z[qr.column_at(i)] = static_cast<double>(w[i]);
    deviations[qr.column_at(i)] = static_cast<double>(sqrt_of(row));
  }
}

/// Chi-square of the scaled problem at z, accumulated in T.
template <class T, class Matrix, class Vector>
double chi_square_in(const Matrix& a, const Vector& b, const Eigen::VectorXd& z, std::size_t rows,
                     std::size_t cols) {
  T sum = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    T r = b[i];
    for (std::size_t j = 0; j < cols; ++j) r -= T(a(i, j)) * T(z[j]);
    sum += r * r;
  }
  return static_cast<double>(sum);
}

/// One pass over the points in long double at the scaled solution z: the
/// normal-equations residual t = A^T (b - A z) that a correction of z
/// solves for, chi-square at z, and the squared size of the terms whose
/// rounding the pass commits, sum_i (|b_i| + sum_j |A_ij z_j|)^2.
struct ResidualPass {
  std::vector<long double> t;
  long double chi_square = 0, terms_norm2 = 0;
};

/// The pass for a design of powers, in double-double arithmetic: the
/// entries x^e s_j / sigma and the ordinates less the held terms are formed
/// from the points, free of the rounding of the double design.
void residual_pass_powers(const LinearDesign& design, const Eigen::VectorXd& scale, const Eigen::VectorXd& z,
                          ResidualPass& pass) {
  const std::size_t p = design.exponents.size();
  // Scaled coefficients back in the units of the powers (exact: the scales are powers of two).
  std::vector<double> c(p), t_hi(p), t_lo(p);
  for (std::size_t j = 0; j < p; ++j)
    c[j] = z[static_cast<Eigen::Index>(j)] * scale[static_cast<Eigen::Index>(j)];
  double chi_square = 0.0, terms_norm2 = 0.0;
  residual_pass_double_double(*design.problem, design.exponents, c, design.held_exponents, design.held_values,
                              t_hi.data(), t_lo.data(), chi_square, terms_norm2);
  pass.t.resize(p);
  for (std::size_t j = 0; j < p; ++j)
    pass.t[j] = (static_cast<long double>(t_hi[j]) + t_lo[j]) * scale[static_cast<Eigen::Index>(j)];
  pass.chi_square = chi_square;
  pass.terms_norm2 = terms_norm2;
}

/// The pass for any other design: its double entries are the data.
void residual_pass_design(const LinearDesign& design, const Eigen::VectorXd& z, ResidualPass& pass) {
  const Eigen::Index n = design.a.rows(), p = design.a.cols();
  pass.t.assign(static_cast<std::size_t>(p), 0.0L);
  pass.chi_square = pass.terms_norm2 = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    long double s = design.b[i], magnitude = std::fabs(static_cast<long double>(design.b[i]));
    for (Eigen::Index j = 0; j < p; ++j) {
      const long double term = static_cast<long double>(design.a(i, j)) * z[j];
      s -= term;
      magnitude += std::fabs(term);
    }
    pass.chi_square += s * s;
    pass.terms_norm2 += magnitude * magnitude;
    for (Eigen::Index j = 0; j < p; ++j) pass.t[static_cast<std::size_t>(j)] += design.a(i, j) * s;
  }
}

/// Iterative refinement of the double solution z by the corrected
/// semi-normal equations: z += P R^-1 R^-T P^T A^T (b - A z), with the
/// residual and A^T times it accumulated in double-double or long double
/// from the exact data, until the error each step can have left (its
/// contraction times its size) and the passes' own rounding, both reaching
/// a component through the rows of A^+ (whose norms are the scaled
/// deviations), are below kDoubleErrorBound of it. False when the
/// corrections stop shrinking or the limit of passes is reached first.
bool refine(const LinearDesign& design, const Factorised& factorised, const Eigen::MatrixXd& inverse,
            const std::vector<double>& deviations, Eigen::VectorXd& z, double& chi_square) {
  const Eigen::VectorXd& scale = factorised.scale;
  const Eigen::VectorXi& order = factorised.order;
  constexpr int kMaxPasses = 6;
  // Unit roundoff of the pass, with room for its growth over the points:
  // double-double for designs of powers, long double otherwise.
  const double pass_epsilon = design.powers
                                  ? std::ldexp(1.0, -100)
                                  : static_cast<double>(std::numeric_limits<long double>::epsilon());
  const Eigen::Index p = z.size();
  const double rows = static_cast<double>(factorised.rows);
  const double design_norm = factorised.design_norm;
  const double inverse_norm = inverse.norm();
  // The step's contraction: R is the exact factor of A + E with
  // |E|_F <= rows p eps |A|_F (Householder QR), so the error of z shrinks
  // in the norm |A e| by at most 2 |E| |R^-1| per step.
  const double contraction = 2.0 * rows * static_cast<double>(p) * kEpsilon * design_norm * inverse_norm;
  if (!(contraction < 0.5)) return false;
  ResidualPass pass;
  Eigen::VectorXd permuted(p), dz(p);
  double previous_change = std::numeric_limits<double>::infinity();
  for (int k = 0; k < kMaxPasses; ++k) {
    if (design.powers)
      residual_pass_powers(design, scale, z, pass);
    else
      residual_pass_design(design, z, pass);
    for (Eigen::Index i = 0; i < p; ++i)
      permuted[i] = static_cast<double>(pass.t[static_cast<std::size_t>(order[i])]);
    Eigen::VectorXd w = inverse * (inverse.transpose() * permuted);
    for (Eigen::Index i = 0; i < p; ++i) dz[order[i]] = w[i];
    // Chi-square at z + dz: the step solves the normal equations, so it
    // lowers chi-square by dz^T t.
    long double decrease = 0;
    for (Eigen::Index j = 0; j < p; ++j)
      decrease += static_cast<long double>(dz[j]) * pass.t[static_cast<std::size_t>(j)];
    z += dz;
    chi_square = static_cast<double>(pass.chi_square - decrease);
    // The rounding of a pass: of the residuals, reaching z through A^+, and
    // of the sums A^T s, reaching it through (A^T A)^-1.
    const double residual_norm = std::sqrt(static_cast<double>(pass.chi_square));
    const double floor = pass_epsilon * static_cast<double>(p + 4) *
                         (std::sqrt(static_cast<double>(pass.terms_norm2)) +
                          std::sqrt(rows) * inverse_norm * design_norm * residual_norm);
    // The error left after the step, through the rows of A^+ (whose norms
    // are the scaled deviations): |A e| <= contraction |A| |dz| / (1 - contraction).
    const double left = contraction * design_norm * dz.norm() / (1.0 - contraction) + floor;
    double change = 0.0;
    bool converged = true;
    for (Eigen::Index j = 0; j < p; ++j) {
      change = std::max(change, std::fabs(dz[j]) / std::fabs(z[j]));
      converged = converged && deviations[j] * left <= kDoubleErrorBound * std::fabs(z[j]);
    }
    if (converged) return true;
    if (!(change < 0.5 * previous_change)) return false;
    previous_change = change;
  }
  return false;
}

/// Refinement of the scaled deviations sqrt(diag((A^T A)^-1)) of a design
/// of powers: A^T A from the weighted moments in double-double, and each
/// column of its inverse refined from the double R factor,
/// w += P R^-1 R^-T P^T (e_j - A^T A w), until the diagonal entry's change
/// and the error the moments' rounding leaves (up to kappa^2 times it) are
/// below kDoubleErrorBound of it. False otherwise, or for other designs.
bool refine_deviations(const LinearDesign& design, const Eigen::VectorXd& scale,
                       const Eigen::MatrixXd& inverse, const Eigen::VectorXi& order, double kappa,
                       std::vector<double>& deviations) {
  constexpr int kMaxPasses = 6;
  if (!design.powers) return false;
  const FitProblem& problem = *design.problem;
  const std::size_t p = design.exponents.size();
  int32_t top = 0;
  for (int32_t e : design.exponents) top = std::max(top, e);
  // The moments' rounding: a few units of 2^-104 for each power's running
  // product and for the sums along each of the 64 lanes and across them.
  const double rows = static_cast<double>(problem.points());
  const double floor = std::ldexp(1.0, -102) * (2.0 * top + rows / 64.0 + 64.0) * kappa * kappa;
  if (!(floor <= 0.5 * kDoubleErrorBound)) return false;
  std::vector<double> m_hi(static_cast<std::size_t>(2 * top) + 1), m_lo(m_hi.size());
  weighted_moments_double_double(problem, 2 * top, m_hi.data(), m_lo.data());
  // A^T A in double-double, exactly scaled by the powers of two.
  Eigen::MatrixXd g_hi(p, p), g_lo(p, p);
  for (std::size_t j = 0; j < p; ++j)
    for (std::size_t k = 0; k < p; ++k) {
      const std::size_t q = static_cast<std::size_t>(design.exponents[j] + design.exponents[k]);
      const double factor = scale[static_cast<Eigen::Index>(j)] * scale[static_cast<Eigen::Index>(k)];
      g_hi(j, k) = m_hi[q] * factor;
      g_lo(j, k) = m_lo[q] * factor;
    }
  // (R^T R)^-1 in the columns' own order.
  const Eigen::Index pe = static_cast<Eigen::Index>(p);
  Eigen::MatrixXd permuted = inverse * inverse.transpose(), approximate(pe, pe);
  for (Eigen::Index a = 0; a < pe; ++a)
    for (Eigen::Index b = 0; b < pe; ++b) approximate(order[a], order[b]) = permuted(a, b);

  std::vector<double> refined(p);
  Eigen::VectorXd w(pe), residual(pe);
  for (Eigen::Index j = 0; j < pe; ++j) {
    w = approximate.col(j);
    bool converged = false;
    for (int k = 0; k < kMaxPasses && !converged; ++k) {
      gram_residual_double_double(g_hi.data(), g_lo.data(), p, w.data(), static_cast<std::size_t>(j),
                                  residual.data());
      const Eigen::VectorXd dw = approximate * residual;
      w += dw;
      converged = std::fabs(dw[j]) + floor * std::fabs(w[j]) <= kDoubleErrorBound * std::fabs(w[j]);
    }
    if (!converged || !(w[j] > 0.0)) return false;
    refined[static_cast<std::size_t>(j)] = std::sqrt(w[j]);
  }
  deviations = refined;
  return true;
}

/// The least-squares solution of the factorised design, R^-1 (Q^T b)[0:p]
/// in the columns' own order, and the norm of the rest of Q^T b, the
/// residual's; work holds Q^T b.
void solve_factorised(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd>& qr, const Eigen::VectorXd& b,
                      Eigen::VectorXd& work, Eigen::VectorXd& z, double& residual_norm) {
  const Eigen::MatrixXd& packed = qr.matrixQR();
  const Eigen::Index n = packed.rows(), p = packed.cols();
  work = b;
  // Q^T b, one reflector H_k = I - tau v v^T (v_k = 1) after another.
  for (Eigen::Index k = 0; k < p; ++k) {
    const Eigen::Index tail = n - k - 1;
    const double tau = qr.hCoeffs()[k];
    double w = work[k] + packed.col(k).tail(tail).dot(work.tail(tail));
    w *= tau;
    work[k] -= w;
    work.tail(tail) -= w * packed.col(k).tail(tail);
  }
  Eigen::VectorXd y = packed.topLeftCorner(p, p).triangularView<Eigen::Upper>().solve(work.head(p));
  z.resize(p);
  for (Eigen::Index i = 0; i < p; ++i) z[qr.colsPermutation().indices()[i]] = y[i];
  residual_norm = work.tail(n - p).norm();
}

}  // namespace

bool powers_of(const double* basis, int32_t m, double x) {
  // Basis values within this relative distance of x times the previous one are powers.
  constexpr double kPowerTolerance = 1e-12;
  if (m > 0 && basis[0] != 1.0) return false;
  for (int32_t k = 1; k < m; ++k) {
    double expected = basis[k - 1] * x;
    if (!(std::fabs(basis[k] - expected) <= kPowerTolerance * std::fabs(expected))) return false;
  }
  return true;
}

void describe_terms(FitProblem& problem, LinearDesign& design, std::vector<double>& coefs,
                    std::vector<char>& held_flag) {
  const int32_t m = problem.coefficients();
  coefs.resize(static_cast<std::size_t>(m));
  held_flag.assign(static_cast<std::size_t>(m), 1);
  for (int32_t k : problem.free_slots()) held_flag[k - 1] = 0;
  for (int32_t k = 1; k <= m; ++k) {
    coefs[k - 1] = problem.coef(k);
    if (held_flag[k - 1]) {
      design.held_exponents.push_back(k - 1);
      design.held_values.push_back(coefs[k - 1]);
    } else {
      design.exponents.push_back(k - 1);
    }
  }
}

bool linear_design(FitProblem& problem, LinearDesign& design) {
  const int32_t n = problem.points();
  const int32_t m = problem.coefficients();
  const int32_t p = problem.free_count();
  const std::vector<int32_t>& free = problem.free_slots();
  double* basis = problem.basis();
  design.reset(n, p);
  // The model does not change the coefficients while it is evaluated.
  std::vector<double> coefs;
  std::vector<char> held_flag;
  describe_terms(problem, design, coefs, held_flag);

  bool powers = true;
  for (int32_t i = 1; i <= n; ++i) {
    std::fill_n(basis, m, std::numeric_limits<double>::quiet_NaN());
    double value = problem.value_at(i);
    if (!std::isfinite(value)) throw FitExit{KESTRUM_LS_NOT_FINITE};
    // Sum in the model's own order (ascending), so that a model that sums
    // the same terms agrees exactly.
    double total = 0.0, magnitude = 0.0, held = 0.0;
    bool finite = true;
    for (int32_t k = 0; k < m; ++k) {
      double b = basis[k];
      finite = finite && std::isfinite(b);
      double term = b * coefs[k];
      total = term + total;
      magnitude += std::fabs(term);
      if (held_flag[k]) held = term + held;
    }
    if (!finite || !(std::fabs(value - total) <= kLinearTolerance * magnitude)) return false;
    const double weight = 1.0 / problem.sig(i);
    for (int32_t j = 0; j < p; ++j) design.a(i - 1, j) = basis[free[j] - 1] * weight;
    design.b[i - 1] = (problem.y(i) - held) * weight;
    powers = powers && powers_of(basis, m, problem.x(i));
  }
  design.powers = powers;
  design.problem = &problem;
  return true;
}

bool deviations_from_r(const Eigen::MatrixXd& r, const Eigen::VectorXi& order,
                       std::vector<double>& deviations) {
  const Eigen::Index p = r.cols();
  for (Eigen::Index i = 0; i < p; ++i)
    if (!(r(i, i) != 0.0)) return false;
  Eigen::MatrixXd inverse = r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(p, p));
  deviations.assign(static_cast<std::size_t>(p), 0.0);
  for (Eigen::Index i = 0; i < p; ++i) deviations[order[i]] = inverse.row(i).stableNorm();
  return true;
}

FitResult fit_linear(LinearDesign& design) {
  Eigen::MatrixXd& a = design.a;
  const Eigen::VectorXd& b = design.b;
  const Eigen::Index p = a.cols();
  Factorised factorised;
  if (!scale_columns(a, factorised.scale)) throw FitExit{KESTRUM_LS_RANK_DEFICIENT};

  // The double solve, and the rank of the design.
  if (!design.qr) design.qr.emplace(a.rows(), p);
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd>& qr = *design.qr;
  qr.compute(a);
  if (qr.rank() < p) throw FitExit{KESTRUM_LS_RANK_DEFICIENT};
  solve_factorised(qr, b, design.work, factorised.z, factorised.residual_norm);
  factorised.r = qr.matrixR().topLeftCorner(p, p).triangularView<Eigen::Upper>();
  factorised.order = qr.colsPermutation().indices();
  factorised.rows = a.rows();
  // |A|_F: the columns are scaled to norms in [1, 2).
  for (Eigen::Index j = 0; j < p; ++j) factorised.design_norm += a.col(j).squaredNorm();
  factorised.design_norm = std::sqrt(factorised.design_norm);
  return fit_factorised(design, factorised, [&](const Eigen::VectorXd& z) {
    return chi_square_in<long double>(a, b, z, static_cast<std::size_t>(a.rows()),
                                      static_cast<std::size_t>(p));
  });
}

FitResult fit_factorised(LinearDesign& design, const Factorised& factorised,
                         const std::function<double(const Eigen::VectorXd&)>& chi_square_at) {
  const Eigen::MatrixXd& r = factorised.r;
  const Eigen::VectorXi& order = factorised.order;
  const Eigen::VectorXd& scale = factorised.scale;
  const Eigen::Index p = r.cols();
  Eigen::VectorXd z = factorised.z;
  std::vector<double> deviations;
  if (!deviations_from_r(r, order, deviations)) throw FitExit{KESTRUM_LS_RANK_DEFICIENT};

  // Normwise relative error bound of the least-squares solution,
  // eps * kappa * (1 + kappa * |r| / |A z|) with kappa from R and R^-1,
  // spread over the components as they compare with the largest one; the
  // deviations likewise with eps * kappa.
  // |r| from the factorisation, |(Q^T b)[p:]|; |A z| = |R P^T z|.
  Eigen::MatrixXd inverse = r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(p, p));
  double kappa = r.norm() * inverse.norm();
  Eigen::VectorXd permuted_z(p);
  for (Eigen::Index i = 0; i < p; ++i) permuted_z[i] = z[order[i]];
  double fitted_norm = (r * permuted_z).norm();
  const double residual_norm = factorised.residual_norm;
  double bound = kEpsilon * kappa *
                 (1.0 + (fitted_norm > 0.0 ? kappa * residual_norm / fitted_norm : kappa));
  Eigen::Map<const Eigen::VectorXd> sd(deviations.data(), p);
  double spread = z.cwiseAbs().maxCoeff() / z.cwiseAbs().minCoeff();
  double sd_spread = sd.maxCoeff() / sd.minCoeff();
  const bool sd_accurate = kEpsilon * kappa * sd_spread <= kDoubleErrorBound;
  bool accurate = bound * spread <= kDoubleErrorBound && sd_accurate;

  FitResult result;
  bool refined = false;
  // Where a bound fails, refinement from the double factorisation usually
  // makes the coefficients, and for designs of powers the deviations,
  // accurate at the cost of a few passes over the points; binary128 is the
  // last resort.
  if (!accurate) {
    const bool coef_accurate = bound * spread <= kDoubleErrorBound;
    std::vector<double> refined_deviations = deviations;
    accurate = sd_accurate || refine_deviations(design, scale, inverse, order, kappa, refined_deviations);
    refined = !coef_accurate && accurate &&
              refine(design, factorised, inverse, refined_deviations, z, result.chi_square);
    accurate = accurate && (coef_accurate || refined);
    if (accurate) deviations = refined_deviations;
  }
  // Chi-square in long double where the double solution stands; the
  // refinement and the binary128 solve give their own.
  if (accurate && !refined) result.chi_square = chi_square_at(z);
  if (!accurate) {
    WideProblem wide = widen(design, scale, static_cast<std::size_t>(factorised.rows));
    solve_wide(wide, z, deviations);
    auto wide_a = [&wide](std::size_t i, std::size_t j) { return wide.a[i + j * wide.rows]; };
    result.chi_square = chi_square_in<Wide>(wide_a, wide.b, z, wide.rows, wide.cols);
  }
  result.coefficients.resize(static_cast<std::size_t>(p));
  result.deviations.resize(static_cast<std::size_t>(p));
  for (Eigen::Index j = 0; j < p; ++j) {
    result.coefficients[j] = z[j] * scale[j];
    result.deviations[j] = deviations[j] * scale[j];
  }
  return result;
}

}  // namespace kestrum::ls
