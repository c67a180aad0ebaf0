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

/// kLanes adjacent elements of a column, computed side by side (a member
/// typedef: GCC drops the attribute from an alias template).
template <int kLanes>
struct LanesOf {
  typedef Double type __attribute__((vector_size(kLanes * sizeof(Double))));
  /// The same, at any address of a Double, for loads and stores.
  typedef Double at_any __attribute__((vector_size(kLanes * sizeof(Double)), aligned(alignof(Double)), may_alias));
};
template <int kLanes>
using Lanes = typename LanesOf<kLanes>::type;
static_assert(sizeof(Lanes<4>) == 4 * sizeof(Double));

/// Vectors pass by reference: by value, a 256-bit one would depend on the caller's target.
template <int kLanes>
[[gnu::always_inline]] inline void load_lanes(Lanes<kLanes>& into, const Double* from) {
  into = *reinterpret_cast<const typename LanesOf<kLanes>::at_any*>(from);
}
template <int kLanes>
[[gnu::always_inline]] inline void store_lanes(Double* to, const Lanes<kLanes>& value) {
  *reinterpret_cast<typename LanesOf<kLanes>::at_any*>(to) = value;
}

/// C(i, j) for i0 <= i < i0 + kLanes kVectors, j0 <= j < j0 + kCols, each
/// summed from 0.0 as a * b + C over k ascending, the tile held in registers.
/// Always inlined, so that it takes the vector width of its caller's target.
template <int kLanes, int kVectors, int kCols, bool kTransB>
[[gnu::always_inline]] inline void multiply_tile(const Matrix& a, const Matrix& b, Matrix& c, Long i0, Long j0,
                                                 Long inner) {
  Lanes<kLanes> sum[kCols][kVectors] = {};
  const Double* a_column = a.data + a.index(i0, 0);
  const std::size_t a_step = static_cast<std::size_t>(a.rows);
  for (Long k = 0; k < inner; ++k, a_column += a_step) {
    Lanes<kLanes> a_part[kVectors];
    for (int v = 0; v < kVectors; ++v) load_lanes<kLanes>(a_part[v], a_column + kLanes * v);
    for (int jj = 0; jj < kCols; ++jj) {
      const Double b_kj = op<kTransB>(b, k, j0 + jj);
      for (int v = 0; v < kVectors; ++v) sum[jj][v] = a_part[v] * b_kj + sum[jj][v];
    }
  }
  for (int jj = 0; jj < kCols; ++jj)
    for (int v = 0; v < kVectors; ++v) store_lanes<kLanes>(&c(i0 + kLanes * v, j0 + jj), sum[jj][v]);
}

/// C(i, j) for one element, in the same order as a tile.
template <bool kTransA, bool kTransB>
void multiply_element(const Matrix& a, const Matrix& b, Matrix& c, Long i, Long j, Long inner) {
  Double sum = 0.0;
  for (Long k = 0; k < inner; ++k) sum = op<kTransA>(a, i, k) * op<kTransB>(b, k, j) + sum;
  c(i, j) = sum;
}

/// Rows i0 .. i0 + kLanes kVectors - 1 of C: four columns at a time, then one.
template <int kLanes, int kVectors, bool kTransB>
[[gnu::always_inline]] inline void multiply_rows(const Matrix& a, const Matrix& b, Matrix& c, Long i0, Long inner,
                                                 Long cols) {
  Long j = 0;
  for (; j + 4 <= cols; j += 4) multiply_tile<kLanes, kVectors, 4, kTransB>(a, b, c, i0, j, inner);
  for (; j < cols; ++j) multiply_tile<kLanes, kVectors, 1, kTransB>(a, b, c, i0, j, inner);
}

/// The rows from i on in blocks of two vectors of kLanes, then of one;
/// returns the first row left.
template <int kLanes, bool kTransB>
[[gnu::always_inline]] inline Long multiply_row_blocks(const Matrix& a, const Matrix& b, Matrix& c, Long i,
                                                       Long rows, Long inner, Long cols) {
  // Row blocks outside, so that the block's part of A stays in cache.
  for (; i + 2 * kLanes <= rows; i += 2 * kLanes) multiply_rows<kLanes, 2, kTransB>(a, b, c, i, inner, cols);
  for (; i + kLanes <= rows; i += kLanes) multiply_rows<kLanes, 1, kTransB>(a, b, c, i, inner, cols);
  return i;
}

/// The product with vectors of up to kWidest lanes. Every element is the
/// same sum in the same order whatever the width.
template <int kWidest, bool kTransA, bool kTransB>
[[gnu::always_inline]] inline void multiply_up_to(const Matrix& a, const Matrix& b, Matrix& c, Long rows, Long inner,
                                                  Long cols) {
  Long i = 0;
  // Tiles need the rows of op(A) side by side in memory: A untransposed.
  if constexpr (!kTransA) {
    if constexpr (kWidest > 2) i = multiply_row_blocks<kWidest, kTransB>(a, b, c, i, rows, inner, cols);
    i = multiply_row_blocks<2, kTransB>(a, b, c, i, rows, inner, cols);
  }
  for (; i < rows; ++i)
    for (Long j = 0; j < cols; ++j) multiply_element<kTransA, kTransB>(a, b, c, i, j, inner);
}

#if defined(__x86_64__)
/// The product with 256-bit vectors, for processors that have them (the
/// multiplications and additions stay separate: no fused multiply-add).
template <bool kTransA, bool kTransB>
[[gnu::target("avx2")]] void multiply_avx2(const Matrix& a, const Matrix& b, Matrix& c, Long rows, Long inner,
                                           Long cols) {
  multiply_up_to<4, kTransA, kTransB>(a, b, c, rows, inner, cols);
}

inline bool has_avx2() {
  static const bool present = __builtin_cpu_supports("avx2");
  return present;
}
#endif

template <bool kTransA, bool kTransB>
void multiply(const Matrix& a, const Matrix& b, Matrix& c, Long rows, Long inner, Long cols) {
#if defined(__x86_64__)
  if (has_avx2()) return multiply_avx2<kTransA, kTransB>(a, b, c, rows, inner, cols);
#endif
  multiply_up_to<2, kTransA, kTransB>(a, b, c, rows, inner, cols);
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
/// through the thread's invert_scratch. An n above KESTRUM_MATRIX_ORDER or past A's extent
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
