// Keys of a few distinct values: counted by vector compares and written out in order.
//
// A counting sort with one counter per value in memory stalls when the same
// few counters are hit again and again (each increment waits for the last),
// and vqsort partitions such keys several times over. Here a sample of the
// keys names the values, one pass of vector compares counts each of them in
// registers, and the values are written out in ascending order. Keys that
// compare equal are written as one of them, so reals need their zeros' signs
// put back afterwards (the caller's zero fix-up). No extra memory.
#ifndef ORVALISX_SRC_SORT_FEW_VALUES_HPP_
#define ORVALISX_SRC_SORT_FEW_VALUES_HPP_

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace orvalisx::detail::sort {

/// The most distinct values this path counts, and how many keys it samples.
inline constexpr std::size_t kFewValues = 16, kFewSamples = 256;
/// From this many keys the sample costs less than it may save.
inline constexpr std::size_t kFewFrom = std::size_t{1} << 12;

/// For each key type T of the counting sorts and the reals (double, float,
/// int16_t, uint16_t, int8_t, uint8_t):
///   bool count_values(const T* keys, std::size_t n, const T* values, std::size_t k, std::uint64_t* counts);
/// sets counts[j] to how many of keys[0..n) equal values[j], for k <=
/// kFewValues distinct values, and returns whether every key equals one;
///   bool partition_two_values(T* keys, std::size_t n, T left, T right);
/// writes keys[0..n), each equal to left or right, as the lefts and then
/// the rights, in one pass; at a key equal to neither it returns false with
/// the keys before it in another order (the same values) and the rest as
/// they were.
/// The key types, each with the name of its per-target functions.
#define ORVALISX_FEW_VALUE_TYPES(X) \
  X(double, double)                 \
  X(single, float) X(i16, std::int16_t) X(u16, std::uint16_t) X(i8, std::int8_t) X(u8, std::uint8_t)
#define ORVALISX_FEW_VALUES(SUFFIX, T)                                                                    \
  bool count_values(const T* keys, std::size_t n, const T* values, std::size_t k, std::uint64_t* counts); \
  bool partition_two_values(T* keys, std::size_t n, T left, T right);
ORVALISX_FEW_VALUE_TYPES(ORVALISX_FEW_VALUES)
#undef ORVALISX_FEW_VALUES

/// Sorts keys[0..n) ascending, or descending, when they hold at most
/// kFewValues distinct values, equal keys written as one of them; returns
/// false when the sample or the count finds more, with the same values in
/// the same places but where the keys hold at most two values up to a key of
/// another value: those are in another order of the same values, which any
/// sort gives back (they are no NaN, and no zero unless zeros are allowed).
/// A NaN equals no value, so true also tells that no key is a NaN; with
/// allow_zero false a zero in the sample returns false too, so that true
/// then tells that no key is a zero either.
template <class T>
bool sort_few_values(T* keys, std::size_t n, bool descending, bool allow_zero = true) {
  T values[kFewValues];
  std::size_t k = 0;
  const std::size_t stride = n / kFewSamples;
  for (std::size_t s = 0; s < kFewSamples; ++s) {
    const T key = keys[s * stride];
    if (std::find(values, values + k, key) != values + k) continue;
    if (k == kFewValues || key != key || (!allow_zero && key == T(0))) return false;
    values[k++] = key;
  }
  std::sort(values, values + k);
  // Two values at most: written in the pass that checks them. A key of
  // another value leaves the keys before it in another order of the same
  // values, which the caller's sort then follows as it would the input.
  if (k <= 2)
    return partition_two_values(keys, n, values[descending ? k - 1 : 0], values[descending ? 0 : k - 1]);
  std::uint64_t counts[kFewValues];
  if (!count_values(keys, n, values, k, counts)) return false;
  T* out = keys;
  for (std::size_t j = 0; j < k; ++j) {
    const std::size_t value = descending ? k - 1 - j : j;
    out = std::fill_n(out, counts[value], values[value]);
  }
  return true;
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_FEW_VALUES_HPP_
