// Working matrices of the Kalman step and the routines over them: product, sum, difference, inversion.
#ifndef ORVALISX_SRC_KALMAN_MATRIX_ROUTINES_HPP_
#define ORVALISX_SRC_KALMAN_MATRIX_ROUTINES_HPP_

#include <cstddef>
#include <cstring>

#include "frame/float_check.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail::kalman {

/// A dense working matrix of Doubles over memory its owner provides,
/// indexed (row, column) from 0 and stored column by column.
struct Matrix {
  Double* data = nullptr;
  Long rows = 0;  // allocated extent
  Long cols = 0;

  Double& operator()(Long i, Long j) { return data[index(i, j)]; }
  Double operator()(Long i, Long j) const { return data[index(i, j)]; }
  std::size_t index(Long i, Long j) const {
    return static_cast<std::size_t>(i) + static_cast<std::size_t>(rows) * static_cast<std::size_t>(j);
  }
};

namespace routines {

/// Raises the subscript error when op(m), rows x cols, reaches past m.
inline void require_extent(const Matrix& m, Long rows, Long cols, bool transposed) {
  Long row_extent = transposed ? m.cols : m.rows;
  Long col_extent = transposed ? m.rows : m.cols;
  if (rows > row_extent || cols > col_extent) raise_error(err::subscript);
}

/// Element (i, j) of op(m).
template <bool kTransposed>
Double op(const Matrix& m, Long i, Long j) {
  if constexpr (kTransposed) return m(j, i);
  else return m(i, j);
}

/// The results of a routine are in memory; a fault in any of them raises the
/// arithmetic run-time error. The working matrices are discarded on failure,
/// so one test per routine is the same as one per stored element.
inline void check_stored_results() {
  asm volatile("" ::: "memory");
  check_fp_flags();
}

}  // namespace routines

/// The flag test after each routine, as the step is defined.
struct CheckEachRoutine {
  void operator()() const { routines::check_stored_results(); }
};

/// No test after the routines: for a run whose results are judged at its end
/// by their values.
struct CheckNone {
  void operator()() const {}
};

namespace routines {

/// Two adjacent elements of a column, computed side by side.
using Pair = Double __attribute__((vector_size(2 * sizeof(Double))));

/// C(i, j) for i0 <= i < i0 + 2 kPairs, j0 <= j < j0 + kCols, each summed
/// from 0.0 as a * b + C over k ascending, the tile held in registers.
template <int kPairs, int kCols, bool kTransB>
void multiply_tile(const Matrix& a, const Matrix& b, Matrix& c, Long i0, Long j0, Long inner) {
  Pair sum[kCols][kPairs] = {};
  const Double* a_column = a.data + a.index(i0, 0);
  const std::size_t a_step = static_cast<std::size_t>(a.rows);
  for (Long k = 0; k < inner; ++k, a_column += a_step) {
    Pair a_part[kPairs];
    std::memcpy(a_part, a_column, sizeof a_part);
    for (int jj = 0; jj < kCols; ++jj) {
      const Double b_kj = op<kTransB>(b, k, j0 + jj);
      for (int p = 0; p < kPairs; ++p) sum[jj][p] = a_part[p] * b_kj + sum[jj][p];
    }
  }
  for (int jj = 0; jj < kCols; ++jj)
    for (int p = 0; p < kPairs; ++p) {
      c(i0 + 2 * p, j0 + jj) = sum[jj][p][0];
      c(i0 + 2 * p + 1, j0 + jj) = sum[jj][p][1];
    }
}

/// C(i, j) for one element, in the same order as a tile.
template <bool kTransA, bool kTransB>
void multiply_element(const Matrix& a, const Matrix& b, Matrix& c, Long i, Long j, Long inner) {
  Double sum = 0.0;
  for (Long k = 0; k < inner; ++k) sum = op<kTransA>(a, i, k) * op<kTransB>(b, k, j) + sum;
  c(i, j) = sum;
}

/// Rows i0 .. i0 + 2 kPairs - 1 of C: four columns at a time, then one.
template <int kPairs, bool kTransB>
void multiply_rows(const Matrix& a, const Matrix& b, Matrix& c, Long i0, Long inner, Long cols) {
  Long j = 0;
  for (; j + 4 <= cols; j += 4) multiply_tile<kPairs, 4, kTransB>(a, b, c, i0, j, inner);
  for (; j < cols; ++j) multiply_tile<kPairs, 1, kTransB>(a, b, c, i0, j, inner);
}

template <bool kTransA, bool kTransB>
void multiply(const Matrix& a, const Matrix& b, Matrix& c, Long rows, Long inner, Long cols) {
  Long i = 0;
  // Tiles need the rows of op(A) side by side in memory: A untransposed.
  // Row blocks outside, so that the block's part of A stays in cache.
  if constexpr (!kTransA) {
    for (; i + 4 <= rows; i += 4) multiply_rows<2, kTransB>(a, b, c, i, inner, cols);
    for (; i + 2 <= rows; i += 2) multiply_rows<1, kTransB>(a, b, c, i, inner, cols);
  }
  for (; i < rows; ++i)
    for (Long j = 0; j < cols; ++j) multiply_element<kTransA, kTransB>(a, b, c, i, j, inner);
}

template <bool kTransA, bool kTransB, class Combine>
void combine(const Matrix& a, const Matrix& b, Matrix& c, Long rows, Long cols, Combine f) {
  for (Long j = 0; j < cols; ++j)
    for (Long i = 0; i < rows; ++i) c(i, j) = f(op<kTransA>(a, i, j), op<kTransB>(b, i, j));
}

/// Calls body.template operator()<tA, tB>() with the flags as constants.
template <class Body>
void with_flags(Boolean tA, Boolean tB, Body body) {
  if (tA != False) {
    if (tB != False) body.template operator()<true, true>();
    else body.template operator()<true, false>();
  } else {
    if (tB != False) body.template operator()<false, true>();
    else body.template operator()<false, false>();
  }
}

template <class Check, class Combine>
void elementwise(const Matrix& A, const Matrix& B, Matrix& C, Long rows, Long cols, Boolean tA, Boolean tB,
                 Combine f, Check check) {
  if (rows <= 0 || cols <= 0) return;
  require_extent(A, rows, cols, tA != False);
  require_extent(B, rows, cols, tB != False);
  require_extent(C, rows, cols, false);
  with_flags(tA, tB, [&]<bool kTransA, bool kTransB>() { combine<kTransA, kTransB>(A, B, C, rows, cols, f); });
  check();
}

}  // namespace routines

/// C (rows x cols) := op(A) . op(B), op(A) rows x inner and op(B) inner x
/// cols; a flag other than False uses the transpose. Each C(i, j) starts at
/// 0.0 and takes a * b + C(i, j) for k ascending, with no fused multiply-add.
/// An index past a matrix's extent raises the subscript error (9) before
/// anything is stored; a float fault in a result raises the arithmetic error
/// (check runs once the results are stored).
template <class Check = CheckEachRoutine>
void mat_mult(const Matrix& A, const Matrix& B, Matrix& C, Long rows, Long inner, Long cols, Boolean tA,
              Boolean tB, Check check = {}) {
  if (rows <= 0 || cols <= 0) return;
  routines::require_extent(C, rows, cols, false);
  if (inner > 0) {
    routines::require_extent(A, rows, inner, tA != False);
    routines::require_extent(B, inner, cols, tB != False);
  }
  routines::with_flags(tA, tB, [&]<bool kTransA, bool kTransB>() {
    routines::multiply<kTransA, kTransB>(A, B, C, rows, inner, cols);
  });
  check();
}

/// C (rows x cols) := op(A) + op(B).
template <class Check = CheckEachRoutine>
void mat_add(const Matrix& A, const Matrix& B, Matrix& C, Long rows, Long cols, Boolean tA, Boolean tB,
             Check check = {}) {
  routines::elementwise(A, B, C, rows, cols, tA, tB, [](Double a, Double b) { return a + b; }, check);
}

/// C (rows x cols) := op(A) - op(B).
template <class Check = CheckEachRoutine>
void mat_sub(const Matrix& A, const Matrix& B, Matrix& C, Long rows, Long cols, Boolean tA, Boolean tB,
             Check check = {}) {
  routines::elementwise(A, B, C, rows, cols, tA, tB, [](Double a, Double b) { return a - b; }, check);
}

/// The leading n x n block of A := its inverse, by Kestrum's matrix_invert
/// through the thread's invert_scratch. An n above 20 or past A's extent
/// raises the subscript error (9) before the library is called. Returns
/// false, with A unchanged, when the library finds the block singular (a
/// zero pivot, or a block or inverse that is not finite); every other
/// status of the library is ignored.
bool invert_block(Matrix& A, Long n);

/// invert_block, with a singular block raising the division-by-zero error (11).
void mat_invert(Matrix& A, Long n);

/// True when every element of the rows x cols block of m is finite.
inline bool all_finite(const Matrix& m, Long rows, Long cols) {
  bool finite = true;
  for (Long j = 0; j < cols; ++j)
    for (Long i = 0; i < rows; ++i) finite = finite && is_finite_bits(m(i, j));
  return finite;
}

}  // namespace orvalisx::detail::kalman

#endif  // ORVALISX_SRC_KALMAN_MATRIX_ROUTINES_HPP_
