// Kestrum's matrix_invert: inverses in the 20 x 20 layout, order checks, singular blocks left as they were.
#include <gtest/gtest.h>
#include <kestrum.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "kalman/kestrum_library.hpp"

namespace {

using Scratch = std::array<double, 400>;
constexpr double kSentinel = -777.0;

std::size_t at(int i, int j) { return static_cast<std::size_t>(i + 20 * j); }

class MatrixInvert : public ::testing::Test {
 protected:
  void SetUp() override {
    invert_ = reinterpret_cast<decltype(::matrix_invert)*>(kestrum_test::function("matrix_invert"));
    ASSERT_NE(invert_, nullptr);
    scratch_.fill(kSentinel);
  }
  /// Sets the leading block from rows given row by row.
  void set_block(int order, std::initializer_list<double> row_major) {
    auto it = row_major.begin();
    for (int i = 0; i < order; ++i)
      for (int j = 0; j < order; ++j) scratch_[at(i, j)] = *it++;
  }
  /// Whether every position is bit for bit what it was in before.
  static bool same_bits(const Scratch& a, const Scratch& b) {
    for (std::size_t k = 0; k < a.size(); ++k)
      if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k])) return false;
    return true;
  }

  decltype(::matrix_invert)* invert_ = nullptr;
  Scratch scratch_;
};

TEST_F(MatrixInvert, InvertsTheLeadingBlockAndTouchesNothingElse) {
  set_block(2, {4, 7, 2, 6});
  ASSERT_EQ(invert_(scratch_.data(), 2), KESTRUM_OK);
  const double want[2][2] = {{0.6, -0.7}, {-0.2, 0.4}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(scratch_[at(i, j)], want[i][j], 1e-15) << i << "," << j;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      if (i >= 2 || j >= 2) {
        ASSERT_EQ(scratch_[at(i, j)], kSentinel) << i << "," << j;
      }
    }
}

TEST_F(MatrixInvert, OrderTwentyGivesAnInverse) {
  std::mt19937_64 rng(3);
  std::normal_distribution<double> normal;
  for (double& v : scratch_) v = normal(rng);
  for (int i = 0; i < 20; ++i) scratch_[at(i, i)] += 8.0;  // well conditioned
  const Scratch original = scratch_;
  ASSERT_EQ(invert_(scratch_.data(), 20), KESTRUM_OK);
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 20; ++k) sum += original[at(i, k)] * scratch_[at(k, j)];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
    }
}

TEST_F(MatrixInvert, OrdersOutsideTheArrayAreRefusedAndZeroHasNothingToDo) {
  set_block(2, {1, 2, 3, 4});
  const Scratch before = scratch_;
  EXPECT_EQ(invert_(scratch_.data(), 0), KESTRUM_OK);
  EXPECT_EQ(invert_(scratch_.data(), -1), KESTRUM_MATRIX_INVERT_BAD_ORDER);
  EXPECT_EQ(invert_(scratch_.data(), 21), KESTRUM_MATRIX_INVERT_BAD_ORDER);
  EXPECT_TRUE(same_bits(scratch_, before));
}

TEST_F(MatrixInvert, SingularBlocksAreReportedAndLeftExactlyAsTheyWere) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    int order;
    std::initializer_list<double> block;
  } cases[] = {
      {"zero", 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1 x 1 zero", 1, {-0.0}},
      {"rank one", 2, {1, 2, 2, 4}},
      {"a zero column", 3, {1, 0, 2, 3, 0, 4, 5, 0, 6}},
      {"NaN", 2, {1, 0, 0, nan}},
      {"infinity", 2, {inf, 0, 0, 1}},
      {"inverse overflows", 1, {1e-310}},
  };
  for (const Case& c : cases) {
    scratch_.fill(kSentinel);
    set_block(c.order, c.block);
    const Scratch before = scratch_;
    EXPECT_EQ(invert_(scratch_.data(), c.order), KESTRUM_MATRIX_INVERT_SINGULAR) << c.what;
    EXPECT_TRUE(same_bits(scratch_, before)) << c.what;
  }
}

TEST_F(MatrixInvert, BadlyScaledAndIllConditionedBlocksAreInvertedNotRefused) {
  // Each block's exact inverse is representable; a condition estimate below
  // machine epsilon is no reason to refuse any of them.
  struct Case {
    const char* what;
    std::initializer_list<double> block, inverse;  // symmetric, so either order
  } cases[] = {
      {"diag(1e8, 1e-8)", {1e8, 0, 0, 1e-8}, {1 / 1e8, 0, 0, 1 / 1e-8}},
      {"diag(1e6, 1e-12)", {1e6, 0, 0, 1e-12}, {1 / 1e6, 0, 0, 1 / 1e-12}},
      {"diag(1e150, 1e-150)", {1e150, 0, 0, 1e-150}, {1 / 1e150, 0, 0, 1 / 1e-150}},
      {"condition 2^54", {1, 1, 1, 1 + 0x1p-52}, {0x1p52 + 1, -0x1p52, -0x1p52, 0x1p52}},
      {"condition about 4e12", {1, 1, 1, 1 + 0x1p-40}, {0x1p40 + 1, -0x1p40, -0x1p40, 0x1p40}},
  };
  for (const Case& c : cases) {
    scratch_.fill(kSentinel);
    set_block(2, c.block);
    ASSERT_EQ(invert_(scratch_.data(), 2), KESTRUM_OK) << c.what;
    Scratch want;
    want.fill(kSentinel);
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) want[at(i, j)] = std::data(c.inverse)[i + 2 * j];
    EXPECT_TRUE(same_bits(scratch_, want)) << c.what;
  }
}

}  // namespace
