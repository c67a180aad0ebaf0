// The fast engine against straight insertion: same permutation, same bits, on many inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "sort/reference_sort.hpp"
#include "sort/sort_engine.hpp"

namespace orvalisx {
namespace {

using testing::random_value;
using testing::reference_vector_sort;
using testing::same_bits;

enum class Shape { Random, Ascending, Descending, Sawtooth };

template <class T>
std::vector<T> make_keys(std::mt19937_64& rng, std::size_t n, int pattern, Shape shape) {
  std::vector<T> v(n);
  for (T& x : v) x = random_value<T>(rng, pattern);
  auto less = [](T a, T b) {  // a strict weak order with the NaNs last
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(a)) return false;
      if (std::isnan(b)) return true;
    }
    return a < b;
  };
  if (shape == Shape::Ascending) std::stable_sort(v.begin(), v.end(), less);
  if (shape == Shape::Descending) std::stable_sort(v.begin(), v.end(), [&](T a, T b) { return less(b, a); });
  if (shape == Shape::Sawtooth)
    for (std::size_t i = 0; i + 100 <= n; i += 100) std::sort(v.begin() + i, v.begin() + i + 100, less);
  return v;
}

template <class T>
void check_against_reference(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const std::size_t sizes[] = {0, 1, 2, 3, 31, 32, 33, 100, 257, 1000, 2000};
  for (std::size_t n : sizes)
    for (int pattern = 0; pattern <= 3; ++pattern)
      for (Shape shape : {Shape::Random, Shape::Ascending, Shape::Descending, Shape::Sawtooth}) {
        const std::vector<T> input = make_keys<T>(rng, n, pattern, shape);
        for (bool descending : {false, true}) {
          std::vector<T> data = input;
          detail::sort::ValueSort<T> sort(static_cast<Long>(n));
          sort.run(data.data(), descending);
          ASSERT_TRUE(same_bits(data, reference_vector_sort(input, descending)))
              << "n=" << n << " pattern=" << pattern << " shape=" << static_cast<int>(shape);
        }
        std::vector<T> keys(n + 1);
        std::copy(input.begin(), input.end(), keys.begin() + 1);
        std::vector<Long> expected(n + 1), index(n + 1);
        testing::straight_insertion(keys, static_cast<Long>(n), expected);
        detail::sort::IndexSort<T> engine(static_cast<Long>(n));
        engine.run(input.data(), index.data() + 1);
        ASSERT_EQ(index, expected) << "n=" << n << " pattern=" << pattern << " shape=" << static_cast<int>(shape);
      }
}

TEST(SortEngine, DoubleMatchesStraightInsertion) { check_against_reference<Double>(1); }
TEST(SortEngine, SingleMatchesStraightInsertion) { check_against_reference<Single>(2); }
TEST(SortEngine, LongMatchesStraightInsertion) { check_against_reference<Long>(3); }
TEST(SortEngine, IntegerMatchesStraightInsertion) { check_against_reference<Integer>(4); }

TEST(SortEngine, RandomLengthsUpToTwoThousand) {
  std::mt19937_64 rng(99);
  for (int trial = 0; trial < 300; ++trial) {
    std::size_t n = rng() % 2001;
    int pattern = static_cast<int>(rng() % 4);
    std::vector<Double> input(n);
    for (Double& x : input) x = random_value<Double>(rng, pattern);
    std::vector<Double> data = input;
    detail::sort::ValueSort<Double>(static_cast<Long>(n)).run(data.data(), false);
    ASSERT_TRUE(same_bits(data, reference_vector_sort(input, false))) << "trial " << trial;
  }
}

/// For inputs too long for the quadratic reference: each stretch between NaNs
/// stably sorted by <, which is the same result (a stable sort's is unique).
template <class T>
std::vector<T> stretchwise_stable_sort(std::vector<T> v, bool descending) {
  auto begin = v.begin();
  for (auto it = v.begin();; ++it) {
    bool nan = it != v.end() && *it != *it;
    if (it == v.end() || nan) {
      std::stable_sort(begin, it, [](T a, T b) { return a < b; });
      if (it == v.end()) break;
      begin = it + 1;
    }
  }
  if (descending) std::reverse(v.begin(), v.end());
  return v;
}

template <class T>
void check_long_inputs(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (std::size_t n : {20000u, 150000u, 600000u})
    for (int pattern = 0; pattern <= 3; ++pattern) {
      std::vector<T> input(n);
      for (T& x : input) x = random_value<T>(rng, pattern);
      for (bool descending : {false, true}) {
        std::vector<T> data = input;
        detail::sort::ValueSort<T>(static_cast<Long>(n)).run(data.data(), descending);
        ASSERT_TRUE(same_bits(data, stretchwise_stable_sort(input, descending))) << "n=" << n << " pattern=" << pattern;
      }
      // The permutation: the keys it picks are the sorted keys, and equal keys keep input order.
      std::vector<Long> index(n);
      detail::sort::IndexSort<T>(static_cast<Long>(n)).run(input.data(), index.data());
      std::vector<T> picked(n);
      for (std::size_t k = 0; k < n; ++k) picked[k] = input[index[k] - 1];
      ASSERT_TRUE(same_bits(picked, stretchwise_stable_sort(input, false))) << "n=" << n;
      for (std::size_t k = 1; k < n; ++k)
        if (picked[k] == picked[k - 1]) {
          ASSERT_LT(index[k - 1], index[k]) << "unstable at " << k;
        }
    }
}

TEST(SortEngine, LongInputsTakeTheMostSignificantDigitPath) {
  check_long_inputs<Double>(21);
  check_long_inputs<Single>(22);
  check_long_inputs<Long>(23);
  check_long_inputs<Integer>(24);
}

TEST(SortEngine, SignedZerosKeepTheirInputOrder) {
  const std::vector<Double> input{0.0, -0.0, 1.0, -0.0, 0.0, -1.0, 0.0, -0.0};
  for (bool descending : {false, true}) {
    std::vector<Double> data = input;
    detail::sort::ValueSort<Double>(8).run(data.data(), descending);
    EXPECT_TRUE(same_bits(data, reference_vector_sort(input, descending)));
  }
  // A long, otherwise sorted stretch of mixed zeros takes the run-detection path.
  std::vector<Double> run(100, 0.0);
  for (std::size_t i = 0; i < run.size(); i += 3) run[i] = -0.0;
  for (bool descending : {false, true}) {
    std::vector<Double> data = run;
    detail::sort::ValueSort<Double>(100).run(data.data(), descending);
    EXPECT_TRUE(same_bits(data, reference_vector_sort(run, descending)));
  }
}

TEST(SortEngine, NegativeCountIsTheSubscriptError) {
  try {
    detail::sort::ValueSort<Long> sort(-1);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::subscript);
  }
}

}  // namespace
}  // namespace orvalisx
