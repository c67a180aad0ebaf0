// The count of few distinct values by vector compares, compiled once per instruction set and dispatched at
// run time. foreach_target.h comes first: it includes this file again for each target.
// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sort/few_values.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "sort/few_values.hpp"
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace orvalisx::detail::sort::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class T>
bool count_values_of(const T* keys, std::size_t n, const T* values, std::size_t k, std::uint64_t* counts) {
  const hn::ScalableTag<T> d;
  const std::size_t lanes = hn::Lanes(d);
  std::fill_n(counts, k, std::uint64_t{0});
  std::size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    const auto v = hn::LoadU(d, keys + i);
    for (std::size_t j = 0; j < k; ++j) counts[j] += hn::CountTrue(d, hn::Eq(v, hn::Set(d, values[j])));
  }
  for (; i < n; ++i)
    for (std::size_t j = 0; j < k; ++j) counts[j] += keys[i] == values[j];
  std::uint64_t counted = 0;
  for (std::size_t j = 0; j < k; ++j) counted += counts[j];
  return counted == n;  // the values are distinct, so no key counts twice
}

/// Writes the keys equal to left before those equal to right, in one pass:
/// the left ones are written just behind the keys being read, the right ones
/// after the pass. At the first key equal to neither, the keys read so far
/// get the right values back behind the left ones (the same values, which
/// only a sort follows) and it returns false.
template <class T>
bool partition_two_of(T* keys, std::size_t n, T left, T right) {
  const hn::ScalableTag<T> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto lefts = hn::Set(d, left), rights = hn::Set(d, right);
  std::size_t i = 0, written = 0;
  for (; i + lanes <= n; i += lanes) {
    const auto v = hn::LoadU(d, keys + i);
    const auto is_left = hn::Eq(v, lefts);
    if (!hn::AllTrue(d, hn::Or(is_left, hn::Eq(v, rights)))) break;
    hn::StoreU(lefts, d, keys + written);  // within keys[0, i + lanes), all read
    written += hn::CountTrue(d, is_left);
  }
  for (; i < n && (keys[i] == left || keys[i] == right); ++i) {
    if (keys[i] == left) keys[written++] = left;
  }
  std::fill(keys + written, keys + i, right);
  return i == n;
}

// The entry points of each key type, per target.
#define ORVALISX_FEW_VALUES(SUFFIX, T)                                                                       \
  bool count_##SUFFIX(const T* keys, std::size_t n, const T* values, std::size_t k, std::uint64_t* counts) { \
    return count_values_of(keys, n, values, k, counts);                                                      \
  }                                                                                                          \
  bool partition_##SUFFIX(T* keys, std::size_t n, T left, T right) {                                         \
    return partition_two_of(keys, n, left, right);                                                           \
  }
ORVALISX_FEW_VALUE_TYPES(ORVALISX_FEW_VALUES)
#undef ORVALISX_FEW_VALUES

}  // namespace orvalisx::detail::sort::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvalisx::detail::sort {

#define ORVALISX_FEW_VALUES(SUFFIX, T)                                                                     \
  HWY_EXPORT(count_##SUFFIX);                                                                              \
  HWY_EXPORT(partition_##SUFFIX);                                                                          \
  bool count_values(const T* keys, std::size_t n, const T* values, std::size_t k, std::uint64_t* counts) { \
    return HWY_DYNAMIC_DISPATCH(count_##SUFFIX)(keys, n, values, k, counts);                               \
  }                                                                                                        \
  bool partition_two_values(T* keys, std::size_t n, T left, T right) {                                     \
    return HWY_DYNAMIC_DISPATCH(partition_##SUFFIX)(keys, n, left, right);                                 \
  }
ORVALISX_FEW_VALUE_TYPES(ORVALISX_FEW_VALUES)
#undef ORVALISX_FEW_VALUES

}  // namespace orvalisx::detail::sort
#endif  // HWY_ONCE
