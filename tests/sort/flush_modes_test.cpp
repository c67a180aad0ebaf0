// Vector sorts under a host's flush-to-zero and denormals-are-zero modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <type_traits>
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
      case 0:
        key = T(0.0);
        break;
      case 1:
        key = T(-0.0);
        break;
      case 2:
        key = std::numeric_limits<T>::quiet_NaN();
        break;
      case 3:
        key = tiny * T(1 + rng() % 1000);
        break;
      case 4:
        key = -tiny * T(1 + rng() % 1000);
        break;
      default:
        key = static_cast<T>(unit(rng));
        break;
    }
  }
  return keys;
}

template <class T>
Variant sort_span(SortX& sort, std::vector<T>& keys) {
  const auto n = static_cast<Long>(keys.size());
  if constexpr (std::is_same_v<T, Double>)
    return sort.VectorSort_Double(std::span(keys), n);
  else
    return sort.VectorSort_Single(std::span(keys), n);
}

template <class T>
class SortUnderFlushModes : public ::testing::Test {};
using RealKeys = ::testing::Types<Double, Single>;
TYPED_TEST_SUITE(SortUnderFlushModes, RealKeys);

// The host's modes neither lose a subnormal key (vector min/max would give
// zeros) nor misorder one (comparisons would see zeros), and come back as
// set: from 24 keys the engine lifts them; below, it compares no subnormal
// as a real.
TYPED_TEST(SortUnderFlushModes, KeysAreSortedAsTheyAreAndTheModesKept) {
  std::vector<std::size_t> sizes{24, 1000, 5000};
  for (std::size_t n = 2; n < 24; ++n) sizes.push_back(n);
  for (std::size_t n : sizes) {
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

// Short vectors raise no flag: neither NaNs (quiet or signalling) nor
// subnormals among ordinary keys leave one in the host's state, and the
// host's own pending flags stay as they were.
TYPED_TEST(SortUnderFlushModes, ShortVectorsRaiseNoFlag) {
  using T = TypeParam;
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  const Bits signalling = sizeof(T) == 8 ? Bits(0x7FF0000000000001) : Bits(0x7F800001);
  const std::vector<T> plain{3, -1, 0, T(-0.0), 2, 7, -5, 1};
  std::vector<T> special = keys_with_subnormals<T>(20, 7);
  special[3] = std::bit_cast<T>(signalling);
  special[9] = std::numeric_limits<T>::infinity();
  // NaNs among normal numbers only, no subnormal.
  const std::vector<T> nans{3, std::numeric_limits<T>::quiet_NaN(), -1, 2, std::bit_cast<T>(signalling), 1,
                            0};
  for (const std::vector<T>& input : {plain, special, nans}) {
    for (unsigned pending : {0u, 0x01u | 0x20u}) {  // none; invalid and inexact
      std::vector<T> keys = input;
      SortX sort;
      sort.InitNew();
      const unsigned host = (_mm_getcsr() & ~0x3Fu) | pending;
      _mm_setcsr(host);
      sort_span(sort, keys);
      const unsigned after = _mm_getcsr();
      _mm_setcsr(host & ~0x3Fu);
      EXPECT_EQ(after, host) << "pending 0x" << std::hex << pending;
      EXPECT_TRUE(testing::same_bits(keys, testing::reference_vector_sort(input, false)));
    }
  }
}

}  // namespace
}  // namespace orvalisx
#endif
