// Vector scans over the keys, compiled once per instruction set (Highway) and dispatched at run time.
// foreach_target.h comes first: it includes this file again for each target.
// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sort/simd_scan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <limits>

#include "sort/simd_scan.hpp"
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace orvalisx::detail::sort::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class T>
PairFlags scan_pairs_of(const T* keys, std::size_t start, std::size_t end) {
  const hn::ScalableTag<T> d;
  const std::size_t lanes = hn::Lanes(d);
  auto up = hn::FirstN(d, 0), down = hn::FirstN(d, 0), zeros = hn::FirstN(d, 0);
  std::size_t i = start;
  for (; i + lanes <= end; i += lanes) {
    const auto before = hn::LoadU(d, keys + i - 1), after = hn::LoadU(d, keys + i);
    if constexpr (hwy::IsFloat<T>()) {
      // The negated compares, so that a NaN counts as out of order.
      up = hn::Or(up, hn::Not(hn::Le(before, after)));
      down = hn::Or(down, hn::Not(hn::Ge(before, after)));
    } else {
      up = hn::Or(up, hn::Gt(before, after));
      down = hn::Or(down, hn::Lt(before, after));
    }
    if constexpr (hwy::IsFloat<T>()) {
      const auto zero = hn::Zero(d);
      zeros = hn::Or(zeros, hn::And(hn::Eq(before, zero), hn::Eq(after, zero)));
    }
  }
  PairFlags flags{!hn::AllFalse(d, up), !hn::AllFalse(d, down), !hn::AllFalse(d, zeros)};
  for (; i < end; ++i) {
    flags.not_ascending |= !(keys[i - 1] <= keys[i]);
    flags.not_non_increasing |= !(keys[i - 1] >= keys[i]);
    if constexpr (hwy::IsFloat<T>()) flags.zero_pair |= keys[i - 1] == 0 && keys[i] == 0;
  }
  return flags;
}

template <class T>
std::size_t find_special_of(const T* keys, std::size_t begin, std::size_t end) {
  const hn::ScalableTag<T> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = begin;
  for (; i + lanes <= end; i += lanes) {
    const auto v = hn::LoadU(d, keys + i);
    const auto nan_or_zero = hn::Or(hn::IsNaN(v), hn::Eq(v, hn::Zero(d)));
    const intptr_t first =
        hn::FindFirstTrue(d, hn::Or(nan_or_zero, hn::Eq(v, hn::Set(d, std::numeric_limits<T>::infinity()))));
    if (first >= 0) return i + static_cast<std::size_t>(first);
  }
  for (; i < end; ++i)
    if (keys[i] != keys[i] || keys[i] == 0 || keys[i] == std::numeric_limits<T>::infinity()) return i;
  return end;
}

// One entry point per key type and target; the list names each type's suffix.
#define ORVALISX_SCANNED_TYPES(X)                                                                         \
  X(double, double)                                                                                       \
  X(single, float) X(long, std::int32_t) X(integer, std::int16_t) X(i8, std::int8_t) X(i64, std::int64_t) \
      X(u64, std::uint64_t) X(u32, std::uint32_t) X(u16, std::uint16_t) X(u8, std::uint8_t)
#define ORVALISX_SCAN_PAIRS(SUFFIX, T) \
  PairFlags scan_pairs_##SUFFIX(const T* k, std::size_t s, std::size_t e) { return scan_pairs_of(k, s, e); }
ORVALISX_SCANNED_TYPES(ORVALISX_SCAN_PAIRS)
#undef ORVALISX_SCAN_PAIRS
std::size_t find_special_double(const double* k, std::size_t b, std::size_t e) {
  return find_special_of(k, b, e);
}
std::size_t find_special_single(const float* k, std::size_t b, std::size_t e) {
  return find_special_of(k, b, e);
}

}  // namespace orvalisx::detail::sort::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvalisx::detail::sort {

HWY_EXPORT(find_special_double);
HWY_EXPORT(find_special_single);

#define ORVALISX_SCAN_PAIRS(SUFFIX, T)                                      \
  HWY_EXPORT(scan_pairs_##SUFFIX);                                          \
  PairFlags scan_pairs(const T* keys, std::size_t start, std::size_t end) { \
    return HWY_DYNAMIC_DISPATCH(scan_pairs_##SUFFIX)(keys, start, end);     \
  }
ORVALISX_SCANNED_TYPES(ORVALISX_SCAN_PAIRS)
#undef ORVALISX_SCAN_PAIRS
std::size_t find_special(const double* keys, std::size_t begin, std::size_t end) {
  return HWY_DYNAMIC_DISPATCH(find_special_double)(keys, begin, end);
}
std::size_t find_special(const float* keys, std::size_t begin, std::size_t end) {
  return HWY_DYNAMIC_DISPATCH(find_special_single)(keys, begin, end);
}

}  // namespace orvalisx::detail::sort
#endif  // HWY_ONCE
