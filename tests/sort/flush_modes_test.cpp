// Vector sorts under a host's flush-to-zero and denormals-are-zero modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "orvalisx/sortx.hpp"
#include "sort/reference_sort.hpp"

#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>

namespace orvalisx {
namespace {

constexpr unsigned kFlushModes = 0x8040;  // flush-to-zero, denormals-are-zero

/// Subnormals of both signs among zeros, NaNs and ordinary values.
template <class T>
std::vector<T> keys_with_subnormals(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> kind(0, 7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const T tiny = std::numeric_limits<T>::denorm_min();
  std::vector<T> keys(n);
  for (T& key : keys) {
    switch (kind(rng)) {
      case 0: key = T(0.0); break;
      case 1: key = T(-0.0); break;
      case 2: key = std::numeric_limits<T>::quiet_NaN(); break;
      case 3: key = tiny * T(1 + rng() % 1000); break;
      case 4: key = -tiny * T(1 + rng() % 1000); break;
      default: key = static_cast<T>(unit(rng)); break;
    }
  }
  return keys;
}

template <class T>
Variant sort_span(SortX& sort, std::vector<T>& keys) {
  const auto n = static_cast<Long>(keys.size());
  if constexpr (std::is_same_v<T, Double>) return sort.VectorSort_Double(std::span(keys), n);
  else return sort.VectorSort_Single(std::span(keys), n);
}

template <class T>
class SortUnderFlushModes : public ::testing::Test {};
using RealKeys = ::testing::Types<Double, Single>;
TYPED_TEST_SUITE(SortUnderFlushModes, RealKeys);

// From 24 keys the host's modes neither lose a subnormal key (vector min/max
// would give zeros) nor misorder one (comparisons would see zeros), and come
// back as set.
TYPED_TEST(SortUnderFlushModes, KeysAreSortedAsTheyAreAndTheModesKept) {
  for (std::size_t n : {std::size_t{24}, std::size_t{1000}, std::size_t{5000}}) {
    for (int order : {0, 1}) {
      std::vector<TypeParam> keys = keys_with_subnormals<TypeParam>(n, static_cast<unsigned>(n) + order);
      const std::vector<TypeParam> expected = testing::reference_vector_sort(keys, order == 1);
      SortX sort;
      sort.InitNew();
      sort.SortOrder(order);
      const unsigned host = _mm_getcsr();
      _mm_setcsr(host | kFlushModes);
      const Variant result = sort_span(sort, keys);
      const unsigned after = _mm_getcsr();
      _mm_setcsr(host);
      EXPECT_EQ(result.to_integer(), 1);
      EXPECT_TRUE(testing::same_bits(keys, expected)) << "n " << n << ", order " << order;
      EXPECT_EQ(after & ~0x3Fu, (host | kFlushModes) & ~0x3Fu) << "n " << n;
    }
  }
}

// Below 24 keys the sort only compares, under the host's modes: no key is
// lost, and subnormals count as zeros there.
TYPED_TEST(SortUnderFlushModes, ShortVectorsLoseNoKey) {
  std::vector<TypeParam> keys = keys_with_subnormals<TypeParam>(23, 23);
  for (TypeParam& key : keys)
    if (key != key) key = TypeParam(1.5);  // no NaN stretches, so the keys' multiset is the whole check
  std::vector<TypeParam> before = keys;
  SortX sort;
  sort.InitNew();
  const unsigned host = _mm_getcsr();
  _mm_setcsr(host | kFlushModes);
  const Variant result = sort_span(sort, keys);
  _mm_setcsr(host);
  EXPECT_EQ(result.to_integer(), 1);
  auto by_bits = [](std::vector<TypeParam> v) {
    std::vector<std::uint64_t> bits;
    for (TypeParam x : v) {
      std::uint64_t b = 0;
      std::memcpy(&b, &x, sizeof x);
      bits.push_back(b);
    }
    std::sort(bits.begin(), bits.end());
    return bits;
  };
  EXPECT_EQ(by_bits(keys), by_bits(before));
}

}  // namespace
}  // namespace orvalisx
#endif
