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
          sort.run(data.data(), data.data(), descending);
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
    detail::sort::ValueSort<Double>(static_cast<Long>(n)).run(data.data(), data.data(), false);
    ASSERT_TRUE(same_bits(data, reference_vector_sort(input, false))) << "trial " << trial;
  }
}

TEST(SortEngine, SignedZerosKeepTheirInputOrder) {
  const std::vector<Double> input{0.0, -0.0, 1.0, -0.0, 0.0, -1.0, 0.0, -0.0};
  for (bool descending : {false, true}) {
    std::vector<Double> data = input;
    detail::sort::ValueSort<Double>(8).run(data.data(), data.data(), descending);
    EXPECT_TRUE(same_bits(data, reference_vector_sort(input, descending)));
  }
  // A long, otherwise sorted stretch of mixed zeros takes the run-detection path.
  std::vector<Double> run(100, 0.0);
  for (std::size_t i = 0; i < run.size(); i += 3) run[i] = -0.0;
  for (bool descending : {false, true}) {
    std::vector<Double> data = run;
    detail::sort::ValueSort<Double>(100).run(data.data(), data.data(), descending);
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
