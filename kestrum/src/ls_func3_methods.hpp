// The two fitting methods of LS_FUNC3: linear least squares and Levenberg-Marquardt.
#ifndef KESTRUM_LS_FUNC3_METHODS_HPP_
#define KESTRUM_LS_FUNC3_METHODS_HPP_

#include <Eigen/Dense>
#include <functional>
#include <optional>

#include "ls_func3_model.hpp"

namespace kestrum::ls {

// One clone for processors with AVX2 and fused multiply-add, where the
// loops over a block's rows become wider vector code and the exact
// products of double-double arithmetic single instructions; the default
// clone gives the same results (through the library's fma where one is
// asked for: no product is ever contracted). Not under ThreadSanitizer: its
// instrumented clone resolver runs while the loader relocates the library,
// before it can.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define KESTRUM_FMA_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define KESTRUM_FMA_CLONES
#endif

/// A model linear in its adjusted coefficients, evaluated at every point:
/// rows of basis values and ordinates less the held coefficients' part,
/// both multiplied by the point's 1 / sigma.
struct LinearDesign {
  Eigen::MatrixXd a;
  Eigen::VectorXd b;
  /// Whether every row's basis values are the powers 1, x, x^2 ... of its
  /// abscissa (to within rounding). The wide solve then forms the powers
  /// itself, free of the rounding of the double basis values.
  bool powers = false;
  const FitProblem* problem = nullptr;  // the points, 1-based
  std::vector<int32_t> exponents;        // of the adjusted coefficients, in order
  std::vector<int32_t> held_exponents;   // of the held ones
  std::vector<double> held_values;
  /// The factorisation's storage, kept with the design's.
  std::optional<Eigen::ColPivHouseholderQR<Eigen::MatrixXd>> qr;
  /// Room for Q^T b.
  Eigen::VectorXd work;

  /// Sized for n points and p adjusted coefficients, everything else empty;
  /// storage of an earlier design of the same size is reused.
  void reset(int32_t n, int32_t p) {
    a.resize(n, p);
    b.resize(n);
    clear_terms();
  }

  /// No terms, no points.
  void clear_terms() {
    powers = false;
    problem = nullptr;
    exponents.clear();
    held_exponents.clear();
    held_values.clear();
  }

  /// Gives the storage back.
  void release() {
    a.resize(0, 0);
    b.resize(0);
    work.resize(0);
    qr.reset();

  }
};

/// A model value within this relative distance of the linear prediction
/// (sum of the magnitudes of its terms) counts as linear.
constexpr double kLinearTolerance = 1e-10;

/// Whether basis values 0..m-1 are 1, x, x^2 ... to within rounding.
bool powers_of(const double* basis, int32_t m, double x);

/// Evaluates the model at every point with the basis slots first set to NaN.
/// True, with the design, when the model wrote finite basis values at each
/// point and its value agrees with them; false otherwise.
bool linear_design(FitProblem& problem, LinearDesign& design);

/// Sets the design's exponents and held terms from the problem's flags, and
/// gives the coefficients (0-based) and which of them are held.
void describe_terms(FitProblem& problem, LinearDesign& design, std::vector<double>& coefs,
                    std::vector<char>& held_flag);

/// Points per block of polynomial_rows: a block's working columns stay in
/// the first-level cache.
constexpr int32_t kPolynomialBlock = 256;

/// Rows first..first+count-1 (0-based, count <= kPolynomialBlock) of the
/// polynomial's weighted design of powers (running products) for the
/// coefficients coefs (0-based; held_flag: held ones): the adjusted
/// columns at columns, columns + stride ..., the ordinates less the held
/// terms at rhs. False, with rhs unwritten, when the model's value at the
/// coefficients is not finite at one of the points.
bool polynomial_rows(const FitProblem& problem, const std::vector<double>& coefs,
                     const std::vector<char>& held_flag, int32_t first, int32_t count, double* columns,
                     std::ptrdiff_t stride, double* rhs);

/// For the polynomial coef[1] + coef[2] x + ... whose basis values are the
/// powers of x: the design from the abscissas, powers formed by running
/// products, with no model call. False, with nothing else changed, when a
/// power or the model's value at the starting coefficients is not finite
/// somewhere: the model is then left to report that fault itself. The
/// cells and basis[0..ncoef-1] are left as a model call at the last point
/// leaves them.
bool polynomial_design(FitProblem& problem, LinearDesign& design);

/// For a model that writes no basis values: the model at coefficient vector
/// 0 and at each unit vector over the adjusted coefficients gives the basis
/// values as differences; the design when the model agrees with them at the
/// starting values and at a second, mixed point, at every point; false
/// otherwise. The slots hold the starting values again on return.
bool probed_linear_design(FitProblem& problem, LinearDesign& design);

/// A factorisation of the scaled design A S = Q R P^T of full column rank,
/// and the double solution of min |A S z - b| from it.
struct Factorised {
  Eigen::MatrixXd r;           // p x p upper triangular
  Eigen::VectorXi order;       // the original column at each position of R
  Eigen::VectorXd scale;       // power-of-two column scales: columns of A S have norms in [1, 2)
  Eigen::VectorXd z;           // the solution, columns in their own order
  double residual_norm = 0.0;  // |b - A S z| from the factorisation
  double design_norm = 0.0;    // |A S|_F
  Eigen::Index rows = 0;
};

/// The fit from a factorisation of the design: the deviations from R, the
/// error bounds, refinement or the binary128 solve where they fail, and
/// chi-square (chi_square_at z, in long double, where the double solution
/// stands).
FitResult fit_factorised(LinearDesign& design, const Factorised& factorised,
                         const std::function<double(const Eigen::VectorXd&)>& chi_square_at);

/// LS_FUNC3_POLYNOMIAL's fit where the design of powers is plain (the
/// model's value finite at every point, nothing overflowing in the
/// factorisation, no column of norm below 2^-400, at most 16 adjusted
/// coefficients): the rows, formed by polynomial_rows, go in blocks through
/// a Householder QR that keeps only R and Q^T b, so that the design is
/// never stored; then fit_factorised, counting one iteration. False, with
/// nothing changed, where the design is not plain: polynomial_design and
/// fit_linear then do the fit.
bool streamed_polynomial_fit(FitProblem& problem, LinearDesign& design, FitResult& result);

/// Leaves the cells and basis[0..m-1] as a call of the polynomial model at
/// the last point leaves them, the powers by running products.
void leave_polynomial_cells(FitProblem& problem, const std::vector<double>& coefs);

/// Weighted linear least squares by column-pivoted Householder QR. Where the
/// double solution's error bound is not small enough, the coefficients (and
/// for designs of powers the deviations) are refined from the same R with
/// residuals in extended precision; the solve is redone in binary128 only
/// when refinement cannot show that bound met.
/// The design is scaled in place.
FitResult fit_linear(LinearDesign& design);

/// For a design of powers: t = A^T (b - A c) with A's entries x^e / sigma and
/// b's (y - held terms) / sigma formed from the points, c the coefficients
/// in the units of the powers (in the order of exponents), all in
/// double-double arithmetic (t as t_hi + t_lo); chi-square |b - A c|^2 and
/// sum_i (|b_i| + sum_j |A_ij c_j|)^2, the size of the terms it rounds.
void residual_pass_double_double(const FitProblem& problem, const std::vector<int32_t>& exponents,
                                 const std::vector<double>& coefficients,
                                 const std::vector<int32_t>& held_exponents,
                                 const std::vector<double>& held_values, double* t_hi, double* t_lo,
                                 double& chi_square, double& terms_norm2);

/// The weighted moments sum_i x_i^q / sigma_i^2 for q = 0..top, in
/// double-double arithmetic (as m_hi + m_lo): the entries of A^T A for a
/// design of powers.
void weighted_moments_double_double(const FitProblem& problem, int32_t top, double* m_hi, double* m_lo);

/// e_j - G w for the p x p matrix G = g_hi + g_lo (column-major), in
/// double-double arithmetic, rounded into residual.
void gram_residual_double_double(const double* g_hi, const double* g_lo, std::size_t p, const double* w,
                                 std::size_t j, double* residual);

/// Levenberg-Marquardt from the coefficients in the slots, on central
/// differences; the covariance from a Richardson-extrapolated Jacobian.
FitResult fit_levenberg_marquardt(FitProblem& problem);

/// Standard deviations sqrt(diag((J^T J)^-1)) from the R factor of J P = Q R
/// (columns in the order of J); false when R is singular.
bool deviations_from_r(const Eigen::MatrixXd& r, const Eigen::VectorXi& order,
                       std::vector<double>& deviations);

}  // namespace kestrum::ls

#endif  // KESTRUM_LS_FUNC3_METHODS_HPP_
