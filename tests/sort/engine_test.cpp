// The fast engines against straight insertion, through the sort members: same values, same permutation.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "orvalisx/sortx.hpp"
#include "sort/reference_sort.hpp"

namespace orvalisx {
namespace {

using testing::random_value;
using testing::reference_vector_sort;
using testing::same_bits;

enum class Shape { Random, FewUnique16, FewUnique256, Ascending, Descending, Sawtooth, OrganPipe };
constexpr Shape kShapes[] = {Shape::Random,    Shape::FewUnique16, Shape::FewUnique256, Shape::Ascending,
                             Shape::Descending, Shape::Sawtooth,    Shape::OrganPipe};

/// A strict weak order with the NaNs last, to arrange inputs into shapes.
template <class T>
bool nan_last_less(T a, T b) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
  }
  return a < b;
}

template <class T>
std::vector<T> make_keys(std::mt19937_64& rng, std::size_t n, int pattern, Shape shape) {
  std::vector<T> v(n);
  for (T& x : v) x = random_value<T>(rng, pattern);
  auto less = nan_last_less<T>;
  auto greater = [](T a, T b) { return nan_last_less(b, a); };
  switch (shape) {
    case Shape::FewUnique16:
    case Shape::FewUnique256: {
      const std::size_t distinct = shape == Shape::FewUnique16 ? 16 : 256;
      std::vector<T> pool(distinct);
      for (T& x : pool) x = random_value<T>(rng, pattern);
      if constexpr (std::is_floating_point_v<T>)
        if (pattern >= 2) pool[0] = T(-0.0), pool[1] = T(0.0);  // many zeros of both signs
      for (T& x : v) x = pool[rng() % distinct];
      break;
    }
    case Shape::Ascending: std::stable_sort(v.begin(), v.end(), less); break;
    case Shape::Descending: std::stable_sort(v.begin(), v.end(), greater); break;
    case Shape::Sawtooth:
      for (std::size_t i = 0; i < n; i += 100) std::sort(v.begin() + i, v.begin() + std::min(n, i + 100), less);
      break;
    case Shape::OrganPipe:
      std::sort(v.begin(), v.begin() + n / 2, less);
      std::sort(v.begin() + n / 2, v.end(), greater);
      break;
    case Shape::Random: break;
  }
  return v;
}

template <class T>
std::vector<T> vector_sorted(const std::vector<T>& input, bool descending) {
  SortX s;
  s.InitNew();
  s.SortOrder(descending ? 1 : 0);
  std::vector<T> v = input;
  const auto n = static_cast<Long>(v.size());
  std::span<T> span(v);
  Variant result;
  if constexpr (std::is_same_v<T, Double>) result = s.VectorSort_Double(span, n);
  else if constexpr (std::is_same_v<T, Single>) result = s.VectorSort_Single(span, n);
  else if constexpr (std::is_same_v<T, Long>) result = s.VectorSort_Long(span, n);
  else result = s.VectorSort_Integer(span, n);
  EXPECT_EQ(result.to_integer(), 1);
  return v;
}

/// The permutation the column sort's engine computes (1-based, ascending):
/// the keys in column 0 of a row-major table whose columns 1 and 2 hold each
/// row's input position in two digits (exact in every element type).
template <class T>
std::vector<Long> engine_permutation(const std::vector<T>& keys) {
  constexpr Long kBase = 1 << 14;
  const auto n = static_cast<Long>(keys.size());
  std::vector<T> table(3 * keys.size());
  for (Long r = 0; r < n; ++r) {
    table[3 * r] = keys[r];
    table[3 * r + 1] = static_cast<T>(r / kBase);
    table[3 * r + 2] = static_cast<T>(r % kBase);
  }
  SortX s;
  s.InitNew();
  s.is_c_code(True);
  std::span<T> span(table);
  Long result;
  if constexpr (std::is_same_v<T, Double>) result = s.ColumnSort_Double(span, n, 3, 0);
  else if constexpr (std::is_same_v<T, Single>) result = s.ColumnSort_Single(span, n, 3, 0);
  else if constexpr (std::is_same_v<T, Long>) result = s.ColumnSort_Long(span, n, 3, 0);
  else result = s.ColumnSort_Integer(span, n, 3, 0);
  s.is_c_code(False);
  EXPECT_EQ(result, 1);
  std::vector<Long> index(keys.size());
  for (Long r = 0; r < n; ++r)
    index[r] = static_cast<Long>(table[3 * r + 1]) * kBase + static_cast<Long>(table[3 * r + 2]) + 1;
  return index;
}

template <class T>
void check_against_reference(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  // Around the thresholds of the paths: straight insertion, std::sort, vqsort, counting.
  const std::size_t sizes[] = {0, 1, 2, 3, 23, 24, 25, 100, 255, 256, 257, 1000, 4095, 4096, 5000};
  for (std::size_t n : sizes)
    for (int pattern = 0; pattern <= 3; ++pattern)
      for (Shape shape : kShapes) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " pattern=" << pattern << " shape=" << int(shape));
        const std::vector<T> input = make_keys<T>(rng, n, pattern, shape);
        for (bool descending : {false, true})
          ASSERT_TRUE(same_bits(vector_sorted(input, descending), reference_vector_sort(input, descending)))
              << "descending " << descending;
        std::vector<T> keys(n + 1);
        std::copy(input.begin(), input.end(), keys.begin() + 1);
        std::vector<Long> expected(n + 1);
        testing::straight_insertion(keys, static_cast<Long>(n), expected);
        expected.erase(expected.begin());
        ASSERT_EQ(engine_permutation(input), expected);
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
    ASSERT_TRUE(same_bits(vector_sorted(input, false), reference_vector_sort(input, false))) << "trial " << trial;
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

/// The column engine's permutation of input: the keys it picks are the
/// stretchwise sorted keys, and equal keys keep their input order.
template <class T>
void expect_stable_permutation(const std::vector<T>& input) {
  const std::size_t n = input.size();
  const std::vector<Long> index = engine_permutation(input);
  std::vector<T> picked(n);
  for (std::size_t k = 0; k < n; ++k) picked[k] = input[index[k] - 1];
  ASSERT_TRUE(same_bits(picked, stretchwise_stable_sort(input, false)));
  for (std::size_t k = 1; k < n; ++k)
    if (picked[k] == picked[k - 1]) {
      ASSERT_LT(index[k - 1], index[k]) << "unstable at " << k;
    }
}

template <class T>
void check_long_inputs(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (std::size_t n : {20000u, 150000u, 600000u})
    for (int pattern = 0; pattern <= 3; ++pattern)
      for (Shape shape : {Shape::Random, Shape::FewUnique16, Shape::Sawtooth}) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " pattern=" << pattern << " shape=" << int(shape));
        const std::vector<T> input = make_keys<T>(rng, n, pattern, shape);
        for (bool descending : {false, true})
          ASSERT_TRUE(same_bits(vector_sorted(input, descending), stretchwise_stable_sort(input, descending)));
        expect_stable_permutation(input);
      }
}

TEST(SortEngine, LongInputsTakeTheMostSignificantDigitPath) {
  check_long_inputs<Double>(21);
  check_long_inputs<Single>(22);
  check_long_inputs<Long>(23);
  check_long_inputs<Integer>(24);
}

/// Columns from 2^21 keys: stretches of every length sorted as packed words.
template <class T>
void check_packed_path(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const std::size_t n = (std::size_t{1} << 21) + 3;
  for (int pattern : {2, 3}) {
    SCOPED_TRACE(::testing::Message() << "pattern=" << pattern);
    std::vector<T> input(n);
    for (T& x : input) x = random_value<T>(rng, pattern);
    expect_stable_permutation(input);
  }
}

TEST(SortEngine, VeryLongColumnsTakeThePackedPath) {
  check_packed_path<Double>(31);
  check_packed_path<Single>(32);
  check_packed_path<Long>(33);
  check_packed_path<Integer>(34);
}

TEST(SortEngine, SignedZerosKeepTheirInputOrder) {
  const std::vector<Double> input{0.0, -0.0, 1.0, -0.0, 0.0, -1.0, 0.0, -0.0};
  for (bool descending : {false, true})
    EXPECT_TRUE(same_bits(vector_sorted(input, descending), reference_vector_sort(input, descending)));
  // A long, otherwise sorted stretch of mixed zeros takes the run-detection path.
  std::vector<Double> run(100, 0.0);
  for (std::size_t i = 0; i < run.size(); i += 3) run[i] = -0.0;
  for (bool descending : {false, true})
    EXPECT_TRUE(same_bits(vector_sorted(run, descending), reference_vector_sort(run, descending)));
  // Zeros of both signs among other keys, in stretches long enough for each path, split by NaNs.
  std::mt19937_64 rng(5);
  for (std::size_t n : {30u, 300u, 3000u}) {
    std::vector<Single> mixed(n);
    for (std::size_t i = 0; i < n; ++i)
      mixed[i] = (rng() % 3 == 0) ? ((rng() & 1) ? -0.0f : 0.0f) : static_cast<Single>(int(rng() % 21) - 10);
    mixed[n / 3] = std::numeric_limits<Single>::quiet_NaN();
    for (bool descending : {false, true})
      EXPECT_TRUE(same_bits(vector_sorted(mixed, descending), reference_vector_sort(mixed, descending))) << n;
  }
}

}  // namespace
}  // namespace orvalisx
