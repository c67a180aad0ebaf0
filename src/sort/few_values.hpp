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

/// counts[j] := how many of keys[0..n) equal values[j], for the k <= kFewValues
/// distinct values; returns whether every key equals one of them.
bool count_values(const double* keys, std::size_t n, const double* values, std::size_t k,
                  std::uint64_t* counts);
bool count_values(const float* keys, std::size_t n, const float* values, std::size_t k,
                  std::uint64_t* counts);
bool count_values(const std::int16_t* keys, std::size_t n, const std::int16_t* values, std::size_t k,
                  std::uint64_t* counts);
bool count_values(const std::uint16_t* keys, std::size_t n, const std::uint16_t* values, std::size_t k,
                  std::uint64_t* counts);
bool count_values(const std::int8_t* keys, std::size_t n, const std::int8_t* values, std::size_t k,
                  std::uint64_t* counts);
bool count_values(const std::uint8_t* keys, std::size_t n, const std::uint8_t* values, std::size_t k,
                  std::uint64_t* counts);

/// Sorts keys[0..n) ascending, or descending, when they hold at most
/// kFewValues distinct values, equal keys written as one of them; returns
/// false, with the keys untouched, when the sample or the count finds more.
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
