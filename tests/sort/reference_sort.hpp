// The straight-insertion engine exactly as described: the reference the fast engine must match.
#ifndef ORVALISX_TESTS_SORT_REFERENCE_SORT_HPP_
#define ORVALISX_TESTS_SORT_REFERENCE_SORT_HPP_

#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "orvalisx/types.hpp"

namespace orvalisx::testing {

/// keys[1..n] are the keys; index[1..n] receives the permutation.
template <class T>
void straight_insertion(const std::vector<T>& keys, Long n, std::vector<Long>& index) {
  for (Long j = 1; j <= n; ++j) index[j] = j;
  for (Long j = 2; j <= n; ++j) {
    Long t = index[j];
    T a = keys[t];
    Long i = j - 1;
    while (i >= 1 && keys[index[i]] > a) {  // false whenever a NaN is involved
      index[i + 1] = index[i];
      --i;
    }
    index[i + 1] = t;
  }
}

/// The reference vector sort: what the sort writes back into data.
template <class T>
std::vector<T> reference_vector_sort(const std::vector<T>& data, bool descending) {
  const Long n = static_cast<Long>(data.size());
  std::vector<T> keys(n + 1);
  std::vector<Long> index(n + 1);
  for (Long k = 0; k < n; ++k) keys[k + 1] = data[k];
  straight_insertion(keys, n, index);
  std::vector<T> out(n);
  for (Long k = 0; k < n; ++k) out[descending ? n - 1 - k : k] = keys[index[k + 1]];
  return out;
}

/// Bitwise equality, so that -0.0 / +0.0 and NaNs are told apart.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

/// Random values of T drawn from a few patterns that stress a sort: 0 wide
/// ranges; 1 with NaNs; 2 also signed zeros and infinities; 3 also few
/// distinct values (ties); 4 zeros, infinities and ties but no NaN, so that
/// whole inputs can be runs. Integers: ties in patterns 3 and 4.
template <class T>
T random_value(std::mt19937_64& rng, int pattern) {
  std::uniform_int_distribution<int> pick(0, 15);
  const bool ties = pattern == 3 || pattern == 4;
  if constexpr (std::is_floating_point_v<T>) {
    const bool nans = pattern >= 1 && pattern <= 3, zeros_and_infinities = pattern >= 2;
    int p = pick(rng);
    if (nans && p == 0) return std::numeric_limits<T>::quiet_NaN();
    if (nans && p == 1) return -std::numeric_limits<T>::quiet_NaN();
    if (zeros_and_infinities && p == 2) return T(-0.0);
    if (zeros_and_infinities && p == 3) return T(0.0);
    if (zeros_and_infinities && p == 4) return (rng() & 1) ? std::numeric_limits<T>::infinity()
                                                           : -std::numeric_limits<T>::infinity();
    if (ties) return static_cast<T>(static_cast<int>(rng() % 5) - 2);
    return static_cast<T>(std::normal_distribution<double>(0, 1e6)(rng));
  } else {
    if (ties) return static_cast<T>(static_cast<int>(rng() % 5) - 2);
    return static_cast<T>(rng());
  }
}

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_SORT_REFERENCE_SORT_HPP_
