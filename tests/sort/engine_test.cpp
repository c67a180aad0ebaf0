// The fast engines against straight insertion, through the sort members: same values, same permutation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>

#include "orvalisx/error.hpp"
#include "orvalisx/sort_values.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/threads.hpp"
#include "sort/reference_sort.hpp"

namespace orvalisx {
namespace {

using testing::random_value;
using testing::reference_vector_sort;
using testing::same_bits;

// FewUnique16 with one key of another value where no sample looks (index 1),
// TwoValued with one in the middle (index n / 2 + 1), and 17 values: the
// few-values paths must give way to the general sort.
enum class Shape {
  Random,
  TwoValued,
  TwoValuedOutlier,
  FewUnique16,
  FewUnique16Outlier,
  FewUnique17,
  FewUnique256,
  Ascending,
  Descending,
  Sawtooth,
  OrganPipe
};
constexpr Shape kShapes[] = {Shape::Random,       Shape::TwoValued,          Shape::TwoValuedOutlier,
                             Shape::FewUnique16,  Shape::FewUnique16Outlier, Shape::FewUnique17,
                             Shape::FewUnique256, Shape::Ascending,          Shape::Descending,
                             Shape::Sawtooth,     Shape::OrganPipe};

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
    case Shape::TwoValued:
    case Shape::TwoValuedOutlier:
    case Shape::FewUnique16:
    case Shape::FewUnique16Outlier:
    case Shape::FewUnique17:
    case Shape::FewUnique256: {
      const std::size_t distinct = shape == Shape::TwoValued || shape == Shape::TwoValuedOutlier ? 2
                                   : shape == Shape::FewUnique17                                 ? 17
                                   : shape == Shape::FewUnique256                                ? 256
                                                                                                 : 16;
      std::vector<T> pool(distinct);
      for (T& x : pool) x = random_value<T>(rng, pattern);
      if constexpr (std::is_floating_point_v<T>)
        if (pattern >= 2) pool[0] = T(-0.0), pool[1] = T(0.0);  // many zeros of both signs
      for (T& x : v) x = pool[rng() % distinct];
      // Halves, so that no sum overflows.
      if (shape == Shape::FewUnique16Outlier && n > 1) v[1] = static_cast<T>(pool[0] / 2 + T(1));
      if (shape == Shape::TwoValuedOutlier && n > 2)
        v[n / 2 + 1] = static_cast<T>(pool[0] / 2 + pool[1] / 2 + T(1));
      break;
    }
    case Shape::Ascending:
      std::stable_sort(v.begin(), v.end(), less);
      break;
    case Shape::Descending:
      std::stable_sort(v.begin(), v.end(), greater);
      break;
    case Shape::Sawtooth:
      for (std::size_t i = 0; i < n; i += 100)
        std::sort(v.begin() + i, v.begin() + std::min(n, i + 100), less);
      break;
    case Shape::OrganPipe:
      std::sort(v.begin(), v.begin() + n / 2, less);
      std::sort(v.begin() + n / 2, v.end(), greater);
      break;
    case Shape::Random:
      break;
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
  if constexpr (std::is_same_v<T, Double>)
    result = s.VectorSort_Double(span, n);
  else if constexpr (std::is_same_v<T, Single>)
    result = s.VectorSort_Single(span, n);
  else if constexpr (std::is_same_v<T, Long>)
    result = s.VectorSort_Long(span, n);
  else
    result = s.VectorSort_Integer(span, n);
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
  if constexpr (std::is_same_v<T, Double>)
    result = s.ColumnSort_Double(span, n, 3, 0);
  else if constexpr (std::is_same_v<T, Single>)
    result = s.ColumnSort_Single(span, n, 3, 0);
  else if constexpr (std::is_same_v<T, Long>)
    result = s.ColumnSort_Long(span, n, 3, 0);
  else
    result = s.ColumnSort_Integer(span, n, 3, 0);
  s.is_c_code(False);
  EXPECT_EQ(result, 1);
  std::vector<Long> index(keys.size());
  for (Long r = 0; r < n; ++r)
    index[r] = static_cast<Long>(table[3 * r + 1]) * kBase + static_cast<Long>(table[3 * r + 2]) + 1;
  return index;
}

/// Around the thresholds of the paths (straight insertion, sorting networks,
/// std::sort, vqsort, the 8-bit counting sort): check(input) for every
/// pattern and shape of each size, traced.
template <class T, class Check>
void for_each_short_input(std::uint64_t seed, Check check) {
  std::mt19937_64 rng(seed);
  const std::size_t sizes[] = {0, 1, 2, 3, 23, 24, 25, 100, 129, 255, 256, 257, 511, 512, 1000, 2000};
  for (std::size_t n : sizes)
    for (int pattern = 0; pattern <= 4; ++pattern)
      for (Shape shape : kShapes) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " pattern=" << pattern << " shape=" << int(shape));
        check(make_keys<T>(rng, n, pattern, shape));
        if (::testing::Test::HasFatalFailure()) return;
      }
}

template <class T>
void check_against_reference(std::uint64_t seed) {
  for_each_short_input<T>(seed, [](const std::vector<T>& input) {
    const std::size_t n = input.size();
    for (bool descending : {false, true})
      ASSERT_TRUE(same_bits(vector_sorted(input, descending), reference_vector_sort(input, descending)))
          << "descending " << descending;
    std::vector<T> keys(n + 1);
    std::copy(input.begin(), input.end(), keys.begin() + 1);
    std::vector<Long> expected(n + 1);
    testing::straight_insertion(keys, static_cast<Long>(n), expected);
    expected.erase(expected.begin());
    ASSERT_EQ(engine_permutation(input), expected);
  });
}

TEST(SortEngine, DoubleMatchesStraightInsertion) { check_against_reference<Double>(1); }
TEST(SortEngine, SingleMatchesStraightInsertion) { check_against_reference<Single>(2); }
TEST(SortEngine, LongMatchesStraightInsertion) { check_against_reference<Long>(3); }
TEST(SortEngine, IntegerMatchesStraightInsertion) { check_against_reference<Integer>(4); }

TEST(SortEngine, RandomLengthsUpToTwoThousand) {
  std::mt19937_64 rng(99);
  for (int trial = 0; trial < 300; ++trial) {
    std::size_t n = rng() % 2001;
    int pattern = static_cast<int>(rng() % 5);
    std::vector<Double> input(n);
    for (Double& x : input) x = random_value<Double>(rng, pattern);
    ASSERT_TRUE(same_bits(vector_sorted(input, false), reference_vector_sort(input, false)))
        << "trial " << trial;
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
    for (int pattern = 0; pattern <= 4; ++pattern)
      for (Shape shape : {Shape::Random, Shape::TwoValued, Shape::TwoValuedOutlier, Shape::FewUnique16,
                          Shape::FewUnique16Outlier, Shape::FewUnique17, Shape::Sawtooth}) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " pattern=" << pattern << " shape=" << int(shape));
        const std::vector<T> input = make_keys<T>(rng, n, pattern, shape);
        for (bool descending : {false, true})
          ASSERT_TRUE(
              same_bits(vector_sorted(input, descending), stretchwise_stable_sort(input, descending)));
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
  // A non-increasing run ending in a pair of zeros of both signs: the last
  // pair of 30 keys lies past the last full vector for 2 to 16 lanes.
  std::vector<Double> falling(30);
  for (std::size_t i = 0; i < 28; ++i) falling[i] = static_cast<Double>(30 - i);
  falling[28] = 0.0, falling[29] = -0.0;
  const std::vector<Single> falling_single(falling.begin(), falling.end());
  for (bool descending : {false, true}) {
    EXPECT_TRUE(same_bits(vector_sorted(falling, descending), reference_vector_sort(falling, descending)));
    EXPECT_TRUE(same_bits(vector_sorted(falling_single, descending),
                          reference_vector_sort(falling_single, descending)));
  }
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

// --- sort_values: the same engine over more key types, one run or many ---

template <class T>
std::vector<T> values_sorted(const std::vector<T>& input, bool descending, std::size_t runs = 1) {
  std::vector<T> v = input;
  sort_values(std::span<T>(v), static_cast<Long>(input.size() / runs), descending);
  return v;
}

template <class T>
class SortValues : public ::testing::Test {};
using ValueKeys = ::testing::Types<Double, Single, std::int64_t, std::int32_t, std::int16_t, std::int8_t,
                                   std::uint64_t, std::uint32_t, std::uint16_t, std::uint8_t>;
TYPED_TEST_SUITE(SortValues, ValueKeys);

TYPED_TEST(SortValues, MatchStraightInsertion) {
  using T = TypeParam;
  for_each_short_input<T>(
      sizeof(T) * 7 + std::is_signed_v<T> + 2 * std::is_floating_point_v<T>, [](const std::vector<T>& input) {
        for (bool descending : {false, true})
          ASSERT_TRUE(same_bits(values_sorted(input, descending), reference_vector_sort(input, descending)))
              << "descending " << descending;
      });
}

// Around the counting sort's threshold and on the pool's sizes: each
// stretch stably sorted is the same result.
TYPED_TEST(SortValues, LongInputsMatchAStableSortPerStretch) {
  using T = TypeParam;
  std::mt19937_64 rng(41 + sizeof(T));
  for (std::size_t n : {(std::size_t{1} << 17) - 1, std::size_t{1} << 17, std::size_t{300000}})
    for (int pattern : {0, 2, 3})
      for (Shape shape : {Shape::Random, Shape::TwoValued, Shape::TwoValuedOutlier, Shape::FewUnique16,
                          Shape::FewUnique16Outlier, Shape::FewUnique17, Shape::Sawtooth}) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " pattern=" << pattern << " shape=" << int(shape));
        const std::vector<T> input = make_keys<T>(rng, n, pattern, shape);
        for (bool descending : {false, true}) {
          const std::vector<T> expected = stretchwise_stable_sort(input, descending);
          ASSERT_TRUE(same_bits(values_sorted(input, descending), expected));
          ScopedThreadMaxThreads on_pool(4);  // from 2^18 keys the sample sort
          ASSERT_TRUE(same_bits(values_sorted(input, descending), expected)) << "on the pool";
        }
      }
}

TYPED_TEST(SortValues, SortEachRunByItself) {
  using T = TypeParam;
  std::mt19937_64 rng(43);
  for (std::size_t length : {1u, 5u, 30u, 700u}) {
    const std::size_t runs = 7;
    const std::vector<T> input = make_keys<T>(rng, runs * length, 2, Shape::Random);
    for (bool descending : {false, true}) {
      std::vector<T> expected;
      for (std::size_t r = 0; r < runs; ++r) {
        const std::vector<T> run(input.begin() + r * length, input.begin() + (r + 1) * length);
        const std::vector<T> sorted = reference_vector_sort(run, descending);
        expected.insert(expected.end(), sorted.begin(), sorted.end());
      }
      ASSERT_TRUE(same_bits(values_sorted(input, descending, runs), expected)) << length;
    }
  }
}

TEST(SortValues, RefuseLengthsThatDoNotSplitTheValuesAndTouchNothing) {
  const std::vector<std::int64_t> input{5, 3, 9, 1, 7, 2};
  for (Long length : {0L, -3L, 4L, 7L}) {
    std::vector<std::int64_t> v = input;
    try {
      sort_values(std::span(v), length, false);
      ADD_FAILURE() << "length " << length << " was accepted";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::subscript) << length;
    }
    EXPECT_EQ(v, input) << length;
  }
  std::vector<std::int64_t> none;
  sort_values(std::span(none), 0, false);  // no values: nothing to split
}

/// The half-precision value of bits, for the reference's comparisons.
float half_value(std::uint16_t bits) {
  const int exponent = (bits >> 10) & 0x1F, fraction = bits & 0x3FF;
  const float sign = (bits & 0x8000) ? -1.0f : 1.0f;
  if (exponent == 0x1F) return fraction ? std::numeric_limits<float>::quiet_NaN() : sign * INFINITY;
  if (exponent == 0) return sign * std::ldexp(static_cast<float>(fraction), -24);
  return sign * std::ldexp(static_cast<float>(fraction | 0x400), exponent - 25);
}

/// Halves as straight insertion orders them by value, bits moving with them.
std::vector<std::uint16_t> reference_half_sort(const std::vector<std::uint16_t>& bits, bool descending) {
  std::vector<std::uint16_t> out = bits;
  for (std::size_t j = 1; j < out.size(); ++j) {
    const std::uint16_t moving = out[j];
    std::size_t i = j;
    for (; i > 0 && half_value(out[i - 1]) > half_value(moving); --i) out[i] = out[i - 1];
    out[i] = moving;
  }
  if (descending) std::reverse(out.begin(), out.end());
  return out;
}

TEST(SortValues, HalvesKeepTheirBitsAndSortByValue) {
  // Every pattern once, in random order: NaNs of every payload (signalling
  // ones too), both zeros, subnormals, infinities.
  std::vector<std::uint16_t> every(65536);
  std::iota(every.begin(), every.end(), std::uint16_t{0});
  std::mt19937_64 rng(47);
  std::shuffle(every.begin(), every.end(), rng);
  for (std::size_t n : {std::size_t{23}, std::size_t{3000}, every.size()}) {
    const std::vector<std::uint16_t> input(every.begin(), every.begin() + n);
    for (bool descending : {false, true}) {
      std::vector<std::uint16_t> v = input;
      sort_binary16_values(std::span(v), static_cast<Long>(n), descending);
      if (n <= 3000) {
        EXPECT_EQ(v, reference_half_sort(input, descending)) << n;
      } else {
        // Too long for the quadratic reference: NaN stretches stably sorted.
        std::vector<std::uint16_t> expected = input;
        auto begin = expected.begin();
        for (auto it = expected.begin();; ++it) {
          const bool nan = it != expected.end() && std::isnan(half_value(*it));
          if (it == expected.end() || nan) {
            std::stable_sort(begin, it, [](auto a, auto b) { return half_value(a) < half_value(b); });
            if (it == expected.end()) break;
            begin = it + 1;
          }
        }
        if (descending) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(v, expected);
      }
    }
  }
  // Runs of halves, each by itself.
  std::vector<std::uint16_t> runs{0x3C00, 0x0000, 0x8000, 0xBC00, 0x7E01, 0x0001, 0x7C00, 0x8001};
  sort_binary16_values(std::span(runs), 4, false);
  EXPECT_EQ(runs,
            (std::vector<std::uint16_t>{0xBC00, 0x0000, 0x8000, 0x3C00, 0x7E01, 0x8001, 0x0001, 0x7C00}));
}

}  // namespace
}  // namespace orvalisx
