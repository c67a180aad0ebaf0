// LS_FUNC3_POLYNOMIAL's plain designs: rows of powers streamed through a blocked Householder QR, never
// stored.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "ls_func3_methods.hpp"

namespace kestrum::ls {

namespace {

/// Adjusted coefficients at most for the streamed fit: its working block
/// holds kPolynomialBlock rows of each column and of the ordinates.
constexpr int32_t kMostStreamedColumns = 16;
/// The least squared norm of a plain design's columns: no column is lost
/// to underflow (an entry whose square underflows is below 2^-537).
constexpr double kSmallestPlainNorm2 = 0x1p-800;
/// Running sums of a dot product: independent chains, so that the adds
/// overlap, each over rows i mod kLanes, added pairwise at the end; a fixed
/// order of operations whatever the vector width.
constexpr int32_t kLanes = 16;

/// sum u[i] v[i] over i < count by kLanes running sums.
[[gnu::always_inline]] inline double lane_dot(const double* u, const double* v, int32_t count) {
  double lanes[kLanes] = {};
  int32_t i = 0;
  for (; i + kLanes <= count; i += kLanes)
    for (int32_t l = 0; l < kLanes; ++l) lanes[l] += u[i + l] * v[i + l];
  for (int32_t l = 0; i < count; ++i, ++l) lanes[l] += u[i] * v[i];
  for (int32_t width = kLanes / 2; width > 0; width /= 2)
    for (int32_t l = 0; l < width; ++l) lanes[l] += lanes[l + width];
  return lanes[0];
}

/// The running factorisation of the rows seen so far: [R | c] (p rows,
/// p + 1 columns, c = (Q^T b)[0:p]) and |(Q^T b)[p:]|^2.
struct RunningQr {
  int32_t p;
  double rc[kMostStreamedColumns][kMostStreamedColumns + 1] = {};
  double residual2 = 0.0;
};

/// Lanes of the fused sums of add_columns_from: independent chains per sum.
constexpr int32_t kFusedLanes = 8;

/// Adds the lanes pairwise: a fixed order whatever the vector width.
[[gnu::always_inline]] inline double lanes_total(double* lanes) {
  for (int32_t width = kFusedLanes / 2; width > 0; width /= 2)
    for (int32_t l = 0; l < width; ++l) lanes[l] += lanes[l + width];
  return lanes[0];
}

/// The Householder reflector of column J of the factor over R's row J and
/// the block's count rows: it zeroes that column of the block and is
/// applied to the columns right of it and the ordinates (column P). One
/// pass over the rows sums |v|^2 and v . column for every later column,
/// a second scales v to the reflector's vector and updates those columns.
template <int32_t P, int32_t J>
[[gnu::always_inline]] inline void reflect_column(RunningQr& qr, double* block, int32_t count) {
  constexpr int32_t kSums = P - J + 1;  // |v|^2, then the columns J + 1 .. P
  double* v = block + J * kPolynomialBlock;
  double sums[kSums][kFusedLanes] = {};
  int32_t i = 0;
  for (; i + kFusedLanes <= count; i += kFusedLanes)
    for (int32_t l = 0; l < kFusedLanes; ++l) {
      const double vi = v[i + l];
      sums[0][l] += vi * vi;
      for (int32_t c = 1; c < kSums; ++c) sums[c][l] += vi * block[(J + c) * kPolynomialBlock + i + l];
    }
  for (int32_t l = 0; i < count; ++i, ++l) {
    const double vi = v[i];
    sums[0][l] += vi * vi;
    for (int32_t c = 1; c < kSums; ++c) sums[c][l] += vi * block[(J + c) * kPolynomialBlock + i];
  }
  const double tail = lanes_total(sums[0]);
  if (tail == 0.0) return;
  const double alpha = qr.rc[J][J];
  const double norm = std::sqrt(alpha * alpha + tail);
  const double beta = alpha > 0.0 ? -norm : norm;
  const double tau = (beta - alpha) / beta;
  // The reflector's vector: 1 at R's row J and v / (alpha - beta) below.
  const double to_unit = 1.0 / (alpha - beta);
  qr.rc[J][J] = beta;
  double s[kSums];
  for (int32_t c = 1; c < kSums; ++c) {
    s[c] = tau * (qr.rc[J][J + c] + to_unit * lanes_total(sums[c]));
    qr.rc[J][J + c] -= s[c];
  }
  for (i = 0; i < count; ++i) {
    const double unit = v[i] * to_unit;
    v[i] = unit;
    for (int32_t c = 1; c < kSums; ++c) block[(J + c) * kPolynomialBlock + i] -= s[c] * unit;
  }
}

/// add_rows for P adjusted coefficients: the reflectors of columns 0 .. P-1
/// in turn, then the ordinates left orthogonal to every column.
template <int32_t P, int32_t... J>
[[gnu::always_inline]] inline void add_rows_of(RunningQr& qr, double* block, int32_t count,
                                               std::integer_sequence<int32_t, J...>) {
  (reflect_column<P, J>(qr, block, count), ...);
  const double* rest = block + P * kPolynomialBlock;
  qr.residual2 += lane_dot(rest, rest, count);
}

/// add_rows_for_P brings a block's count rows (P columns and the ordinates
/// as column P, each kPolynomialBlock apart) into the factor, by Householder
/// reflectors over R's rows and the block's: what remains of the block's
/// ordinates is orthogonal to every column. A function of its own, with its
/// clones, for each P (not a template: not every compiler clones those): in
/// one function holding every P the compiler's global passes took three
/// times as long (they grow faster than the code).
#define KESTRUM_ADD_ROWS_FOR(P)                                                           \
  KESTRUM_FMA_CLONES void add_rows_for_##P(RunningQr& qr, double* block, int32_t count) { \
    add_rows_of<P>(qr, block, count, std::make_integer_sequence<int32_t, P>{});           \
  }
KESTRUM_ADD_ROWS_FOR(1);
KESTRUM_ADD_ROWS_FOR(2);
KESTRUM_ADD_ROWS_FOR(3);
KESTRUM_ADD_ROWS_FOR(4);
KESTRUM_ADD_ROWS_FOR(5);
KESTRUM_ADD_ROWS_FOR(6);
KESTRUM_ADD_ROWS_FOR(7);
KESTRUM_ADD_ROWS_FOR(8);
KESTRUM_ADD_ROWS_FOR(9);
KESTRUM_ADD_ROWS_FOR(10);
KESTRUM_ADD_ROWS_FOR(11);
KESTRUM_ADD_ROWS_FOR(12);
KESTRUM_ADD_ROWS_FOR(13);
KESTRUM_ADD_ROWS_FOR(14);
KESTRUM_ADD_ROWS_FOR(15);
KESTRUM_ADD_ROWS_FOR(16);
#undef KESTRUM_ADD_ROWS_FOR

using AddRows = void (*)(RunningQr& qr, double* block, int32_t count);
/// add_rows_for_p at [p - 1], for p = 1 .. kMostStreamedColumns.
constexpr AddRows kAddRows[] = {add_rows_for_1,  add_rows_for_2,  add_rows_for_3,  add_rows_for_4,
                                add_rows_for_5,  add_rows_for_6,  add_rows_for_7,  add_rows_for_8,
                                add_rows_for_9,  add_rows_for_10, add_rows_for_11, add_rows_for_12,
                                add_rows_for_13, add_rows_for_14, add_rows_for_15, add_rows_for_16};
static_assert(std::size(kAddRows) == kMostStreamedColumns);

void add_rows(RunningQr& qr, double* block, int32_t count) { kAddRows[qr.p - 1](qr, block, count); }

/// Adds the squared residuals of a block's rows at z, b_i - sum_j a_ij s_j z_j
/// in double (their rounding is of the order of the design's own), to the
/// four lane sums.
KESTRUM_FMA_CLONES void add_squared_residuals(const double* block, const double* scaled_z, int32_t p,
                                              int32_t count, double* lanes) {
  double residual[kPolynomialBlock];
  const double* rhs = block + p * kPolynomialBlock;
  for (int32_t i = 0; i < count; ++i) residual[i] = rhs[i];
  for (int32_t j = 0; j < p; ++j) {
    const double* column = block + j * kPolynomialBlock;
    const double c = scaled_z[j];
    for (int32_t i = 0; i < count; ++i) residual[i] -= column[i] * c;
  }
  int32_t i = 0;
  for (; i + 4 <= count; i += 4)
    for (int32_t l = 0; l < 4; ++l) lanes[l] += residual[i + l] * residual[i + l];
  for (int32_t l = 0; i < count; ++i, ++l) lanes[l] += residual[i] * residual[i];
}

/// Chi-square at z: the rows formed again block by block exactly as the
/// factorisation saw them.
double streamed_chi_square(const FitProblem& problem, const std::vector<double>& coefs,
                           const std::vector<char>& held_flag, const Eigen::VectorXd& scale,
                           const Eigen::VectorXd& z) {
  const int32_t n = problem.points();
  const int32_t p = static_cast<int32_t>(z.size());
  // The coefficients of the unscaled columns (exact: the scales are powers of two).
  double scaled_z[kMostStreamedColumns];
  for (int32_t j = 0; j < p; ++j) scaled_z[j] = z[j] * scale[j];
  double block[(kMostStreamedColumns + 1) * kPolynomialBlock];
  double lanes[4] = {0.0, 0.0, 0.0, 0.0};
  for (int32_t first = 0; first < n; first += kPolynomialBlock) {
    const int32_t count = std::min(kPolynomialBlock, n - first);
    polynomial_rows(problem, coefs, held_flag, first, count, block, kPolynomialBlock,
                    block + p * kPolynomialBlock);
    add_squared_residuals(block, scaled_z, p, count, lanes);
  }
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

}  // namespace

bool streamed_polynomial_fit(FitProblem& problem, LinearDesign& design, FitResult& result) {
  const int32_t n = problem.points();
  const int32_t p = problem.free_count();
  if (p > kMostStreamedColumns) return false;
  design.clear_terms();
  std::vector<double> coefs;
  std::vector<char> held_flag;
  describe_terms(problem, design, coefs, held_flag);

  // One pass over the points: each block of rows formed and brought into
  // the running factor.
  RunningQr qr{p};
  double block[(kMostStreamedColumns + 1) * kPolynomialBlock];
  for (int32_t first = 0; first < n; first += kPolynomialBlock) {
    const int32_t count = std::min(kPolynomialBlock, n - first);
    if (!polynomial_rows(problem, coefs, held_flag, first, count, block, kPolynomialBlock,
                         block + p * kPolynomialBlock))
      return false;
    add_rows(qr, block, count);
  }
  // Plain: an overflow anywhere would have left an infinity or a NaN in a
  // column of the factor or in the residual; every column must have weight
  // of its own.
  if (!std::isfinite(qr.residual2)) return false;
  double norm2[kMostStreamedColumns];
  for (int32_t j = 0; j < p; ++j) {
    norm2[j] = 0.0;
    for (int32_t i = 0; i <= j; ++i) norm2[j] += qr.rc[i][j] * qr.rc[i][j];
    if (!(norm2[j] >= kSmallestPlainNorm2 && norm2[j] < INFINITY)) return false;
  }

  // The cells as the model leaves them at the last point, as a fit that
  // formed its design by calling the model would leave them, whatever the
  // solve finds.
  leave_polynomial_cells(problem, coefs);
  design.powers = true;
  design.problem = &problem;

  // The one solve of a linear fit. Power-of-two column scales from the
  // norms of R's columns (those of the design's), applied exactly; then
  // R S = Q' R' P^T, pivoted, which gives the rank and the solution.
  problem.count_iteration();
  Factorised factorised;
  factorised.scale.resize(p);
  Eigen::MatrixXd rs(p, p);
  Eigen::VectorXd c(p);
  for (int32_t j = 0; j < p; ++j) {
    factorised.scale[j] = std::ldexp(1.0, -std::ilogb(std::sqrt(norm2[j])));
    for (int32_t i = 0; i < p; ++i) rs(i, j) = i <= j ? qr.rc[i][j] * factorised.scale[j] : 0.0;
    c[j] = qr.rc[j][p];
  }
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> pivoted(rs);
  if (pivoted.rank() < p) throw FitExit{KESTRUM_LS_RANK_DEFICIENT};
  factorised.z = pivoted.solve(c);
  factorised.r = pivoted.matrixR().topLeftCorner(p, p).triangularView<Eigen::Upper>();
  factorised.order = pivoted.colsPermutation().indices();
  factorised.residual_norm = std::sqrt(qr.residual2);
  factorised.design_norm = rs.norm();
  factorised.rows = n;

  result = fit_factorised(design, factorised, [&](const Eigen::VectorXd& z) {
    return streamed_chi_square(problem, coefs, held_flag, factorised.scale, z);
  });
  return true;
}

}  // namespace kestrum::ls
