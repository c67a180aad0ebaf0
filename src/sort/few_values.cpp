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

bool count_double(const double* k, std::size_t n, const double* v, std::size_t m, std::uint64_t* c) {
  return count_values_of(k, n, v, m, c);
}
bool count_single(const float* k, std::size_t n, const float* v, std::size_t m, std::uint64_t* c) {
  return count_values_of(k, n, v, m, c);
}
bool count_i16(const std::int16_t* k, std::size_t n, const std::int16_t* v, std::size_t m, std::uint64_t* c) {
  return count_values_of(k, n, v, m, c);
}
bool count_u16(const std::uint16_t* k, std::size_t n, const std::uint16_t* v, std::size_t m,
               std::uint64_t* c) {
  return count_values_of(k, n, v, m, c);
}
bool count_i8(const std::int8_t* k, std::size_t n, const std::int8_t* v, std::size_t m, std::uint64_t* c) {
  return count_values_of(k, n, v, m, c);
}
bool count_u8(const std::uint8_t* k, std::size_t n, const std::uint8_t* v, std::size_t m, std::uint64_t* c) {
  return count_values_of(k, n, v, m, c);
}

}  // namespace orvalisx::detail::sort::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvalisx::detail::sort {

HWY_EXPORT(count_double);
HWY_EXPORT(count_single);
HWY_EXPORT(count_i16);
HWY_EXPORT(count_u16);
HWY_EXPORT(count_i8);
HWY_EXPORT(count_u8);

bool count_values(const double* keys, std::size_t n, const double* values, std::size_t k,
                  std::uint64_t* counts) {
  return HWY_DYNAMIC_DISPATCH(count_double)(keys, n, values, k, counts);
}
bool count_values(const float* keys, std::size_t n, const float* values, std::size_t k,
                  std::uint64_t* counts) {
  return HWY_DYNAMIC_DISPATCH(count_single)(keys, n, values, k, counts);
}
bool count_values(const std::int16_t* keys, std::size_t n, const std::int16_t* values, std::size_t k,
                  std::uint64_t* counts) {
  return HWY_DYNAMIC_DISPATCH(count_i16)(keys, n, values, k, counts);
}
bool count_values(const std::uint16_t* keys, std::size_t n, const std::uint16_t* values, std::size_t k,
                  std::uint64_t* counts) {
  return HWY_DYNAMIC_DISPATCH(count_u16)(keys, n, values, k, counts);
}
bool count_values(const std::int8_t* keys, std::size_t n, const std::int8_t* values, std::size_t k,
                  std::uint64_t* counts) {
  return HWY_DYNAMIC_DISPATCH(count_i8)(keys, n, values, k, counts);
}
bool count_values(const std::uint8_t* keys, std::size_t n, const std::uint8_t* values, std::size_t k,
                  std::uint64_t* counts) {
  return HWY_DYNAMIC_DISPATCH(count_u8)(keys, n, values, k, counts);
}

}  // namespace orvalisx::detail::sort
#endif  // HWY_ONCE
