// The Kalman component's matrix routines: product order and flags, sums, extents, float faults.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "frame/float_check.hpp"
#include "kalman/matrix_routines.hpp"

namespace {

using namespace orvalisx;
using detail::kalman::Matrix;

/// A working matrix with its own storage, every element set to fill.
struct Owned {
  Owned(Long rows, Long cols, Double fill = -777.0)
      : values(static_cast<std::size_t>(rows * cols), fill), m{values.data(), rows, cols} {}
  /// From rows given row by row.
  Owned(Long rows, Long cols, std::initializer_list<Double> row_major) : Owned(rows, cols) {
    auto it = row_major.begin();
    for (Long i = 0; i < rows; ++i)
      for (Long j = 0; j < cols; ++j) m(i, j) = *it++;
  }
  std::vector<Double> values;
  Matrix m;
};

/// Element (i, j) of op(m) as the routines define it.
Double op(const Matrix& m, Long i, Long j, bool transposed) { return transposed ? m(j, i) : m(i, j); }

/// The product loop exactly as defined: i outer, j inner, C := 0.0, then
/// C := a * b + C for k ascending.
void reference_mult(const Matrix& a, const Matrix& b, Matrix& c, Long rows, Long inner, Long cols, bool ta,
                    bool tb) {
  for (Long i = 0; i < rows; ++i)
    for (Long j = 0; j < cols; ++j) {
      Double sum = 0.0;
      for (Long k = 0; k < inner; ++k) sum = op(a, i, k, ta) * op(b, k, j, tb) + sum;
      c(i, j) = sum;
    }
}

Owned random_matrix(Long rows, Long cols, std::mt19937_64& rng) {
  Owned o(rows, cols);
  std::uniform_real_distribution<Double> uniform(-1.0, 1.0);
  for (Double& v : o.values) v = std::ldexp(uniform(rng), static_cast<int>(rng() % 40) - 20);
  o.values.back() = -0.0;  // 0.0 + (-0.0 * b) is +0.0: the start value matters
  return o;
}

TEST(KalmanMatMult, MatchesTheDefinedLoopBitForBitForEveryShapeAndFlag) {
  std::mt19937_64 rng(7);
  // Shapes around the 4 x 4 tiles: below, on and past a tile edge.
  for (Long rows : {1, 3, 4, 5, 9, 13})
    for (Long inner : {1, 2, 7})
      for (Long cols : {1, 4, 6, 11})
        for (Boolean ta : {False, True})
          for (Boolean tb : {False, True}) {
            Owned a = ta ? random_matrix(inner, rows, rng) : random_matrix(rows, inner, rng);
            Owned b = tb ? random_matrix(cols, inner, rng) : random_matrix(inner, cols, rng);
            Owned got(rows, cols), narrow(rows, cols), want(rows, cols);
            detail::FpGuard guard;
            detail::kalman::mat_mult(a.m, b.m, got.m, rows, inner, cols, ta, tb);
            // The 128-bit kernel too, which processors without 256-bit vectors run.
            using namespace detail::kalman::routines;
            with_flags(ta, tb, [&]<bool kTransA, bool kTransB>() {
              multiply_up_to<2, kTransA, kTransB>(a.m, b.m, narrow.m, rows, inner, cols);
            });
            reference_mult(a.m, b.m, want.m, rows, inner, cols, ta != False, tb != False);
            for (std::size_t e = 0; e < got.values.size(); ++e) {
              ASSERT_EQ(std::bit_cast<std::uint64_t>(got.values[e]), std::bit_cast<std::uint64_t>(want.values[e]))
                  << rows << "x" << inner << "x" << cols << " tA " << ta << " tB " << tb << " element " << e;
              ASSERT_EQ(std::bit_cast<std::uint64_t>(narrow.values[e]), std::bit_cast<std::uint64_t>(want.values[e]))
                  << "128-bit kernel, " << rows << "x" << inner << "x" << cols << " element " << e;
            }
          }
}

TEST(KalmanMatMult, KnownProductsAndEmptyDimensions) {
  detail::FpGuard guard;  // the routines test the flags, as inside a member
  Owned a(2, 3, {1, 2, 3, 4, 5, 6});
  Owned c(2, 2);
  detail::kalman::mat_mult(a.m, a.m, c.m, 2, 3, 2, False, True);
  EXPECT_EQ(c.values, (std::vector<Double>{14, 32, 32, 77}));

  // inner = 0: the block becomes zeros; the rest of C is untouched.
  Owned z(3, 3);
  detail::kalman::mat_mult(a.m, a.m, z.m, 2, 0, 2, False, False);
  EXPECT_EQ(z.values, (std::vector<Double>{0, 0, -777, 0, 0, -777, -777, -777, -777}));

  // rows = 0 or cols = 0: nothing is written, not even with bad extents.
  Owned untouched(1, 1);
  detail::kalman::mat_mult(a.m, a.m, untouched.m, 0, 3, 5, False, False);
  detail::kalman::mat_mult(a.m, a.m, untouched.m, 5, 3, 0, False, False);
  EXPECT_EQ(untouched.values, std::vector<Double>{-777});
}

TEST(KalmanMatAddSub, FlagsSelectTheTransposeOfEachOperand) {
  detail::FpGuard guard;  // the routines test the flags, as inside a member
  Owned a(2, 2, {1, 2, 3, 4});
  Owned b(2, 2, {10, 20, 30, 40});
  struct Case {
    bool subtract;
    Boolean ta, tb;
    std::vector<Double> want;  // row by row
  } cases[] = {
      {false, False, False, {11, 22, 33, 44}},
      {false, False, True, {11, 32, 23, 44}},
      {true, True, False, {1 - 10, 3 - 20, 2 - 30, 4 - 40}},  // A(j, i) - B(i, j)
      {true, True, True, {1 - 10, 3 - 30, 2 - 20, 4 - 40}},
  };
  for (const Case& c : cases) {
    Owned out(2, 2);
    if (c.subtract) detail::kalman::mat_sub(a.m, b.m, out.m, 2, 2, c.ta, c.tb);
    else detail::kalman::mat_add(a.m, b.m, out.m, 2, 2, c.ta, c.tb);
    EXPECT_EQ((std::vector<Double>{out.m(0, 0), out.m(0, 1), out.m(1, 0), out.m(1, 1)}), c.want)
        << "subtract " << c.subtract << " tA " << c.ta << " tB " << c.tb;
  }
}

TEST(KalmanMatrixRoutines, AnIndexPastAMatrixRaisesNineAndStoresNothing) {
  detail::FpGuard guard;  // the routines test the flags, as inside a member
  Owned a(2, 3, {1, 2, 3, 4, 5, 6});
  Owned c(2, 2);
  auto expect_subscript = [&](auto call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::subscript);
    }
    EXPECT_EQ(c.values, std::vector<Double>(4, -777));
  };
  using namespace detail::kalman;
  expect_subscript([&] { mat_mult(a.m, a.m, c.m, 2, 3, 2, False, False); });  // op(B) 3 x 2 past a 2 x 3
  expect_subscript([&] { mat_mult(a.m, a.m, c.m, 3, 2, 2, True, True); });    // C 3 x 2 past a 2 x 2
  Owned row(1, 2, {1, 2});
  expect_subscript([&] { mat_add(row.m, a.m, c.m, 2, 2, False, False); });    // A 2 x 2 past a 1 x 2
  expect_subscript([&] { mat_add(a.m, row.m, c.m, 2, 2, False, True); });     // op(B) 2 x 2 past a 2 x 1
  expect_subscript([&] { mat_sub(a.m, a.m, c.m, 2, 3, False, False); });      // C 2 x 3 past a 2 x 2
}

TEST(KalmanMatrixRoutines, AFloatFaultInAResultIsTheArithmeticError) {
  detail::FpGuard guard;
  Owned big(1, 1, {1e308});
  Owned inf(1, 1, {INFINITY});
  Owned c(1, 1);
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"overflowing product", [&] { detail::kalman::mat_mult(big.m, big.m, c.m, 1, 1, 1, False, False); }},
      {"overflowing sum", [&] { detail::kalman::mat_add(big.m, big.m, c.m, 1, 1, False, False); }},
      {"inf - inf", [&] { detail::kalman::mat_sub(inf.m, inf.m, c.m, 1, 1, False, False); }},
  };
  for (const Case& k : cases) {
    try {
      k.call();
      ADD_FAILURE() << k.what << ": no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::overflow) << k.what;
    }
  }
  // An infinity that merely passes through raises nothing.
  detail::kalman::mat_sub(inf.m, big.m, c.m, 1, 1, False, False);
  EXPECT_EQ(c.values[0], INFINITY);
}

}  // namespace
