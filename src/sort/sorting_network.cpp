// vqsort's base case (sorting networks) compiled once per instruction set and dispatched at run time.
//
// Only the base case is taken from the header: it is what makes short
// sorts fast, while vqsort's own entry points draw a random pivot seed from
// the system on every call (about 0.25 us). Longer sorts call the library.
// foreach_target.h comes first: it includes this file again for each target.
// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sort/sorting_network.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/sort/traits-inl.h>
#include <hwy/contrib/sort/vqsort-inl.h>

#include "sort/sorting_network.hpp"
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace orvalisx::detail::sort::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class T>
bool sort_by_network_of(T* keys, std::size_t n) {
#if VQSORT_ENABLED
  const hn::SortTag<T> d;
  if (n > hwy::SortConstants::BaseCaseNum(hn::Lanes(d))) return false;
  const hn::detail::SharedTraits<hn::detail::TraitsLane<hn::detail::OrderAscending<T>>> st;
  HWY_ALIGN T buf[hwy::SortConstants::BufNum<T>(HWY_LANES(T))];
  hn::detail::BaseCase(d, st, keys, keys + n, n, buf);
  return true;
#else
  (void)keys;
  (void)n;
  return false;
#endif
}

bool network_double(double* k, std::size_t n) { return sort_by_network_of(k, n); }
bool network_single(float* k, std::size_t n) { return sort_by_network_of(k, n); }
bool network_long(std::int32_t* k, std::size_t n) { return sort_by_network_of(k, n); }
bool network_integer(std::int16_t* k, std::size_t n) { return sort_by_network_of(k, n); }
bool network_i64(std::int64_t* k, std::size_t n) { return sort_by_network_of(k, n); }
bool network_u64(std::uint64_t* k, std::size_t n) { return sort_by_network_of(k, n); }
bool network_u32(std::uint32_t* k, std::size_t n) { return sort_by_network_of(k, n); }
bool network_u16(std::uint16_t* k, std::size_t n) { return sort_by_network_of(k, n); }

}  // namespace orvalisx::detail::sort::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvalisx::detail::sort {

HWY_EXPORT(network_double);
HWY_EXPORT(network_single);
HWY_EXPORT(network_long);
HWY_EXPORT(network_integer);
HWY_EXPORT(network_i64);
HWY_EXPORT(network_u64);
HWY_EXPORT(network_u32);
HWY_EXPORT(network_u16);

bool sort_by_network(double* keys, std::size_t n) { return HWY_DYNAMIC_DISPATCH(network_double)(keys, n); }
bool sort_by_network(float* keys, std::size_t n) { return HWY_DYNAMIC_DISPATCH(network_single)(keys, n); }
bool sort_by_network(std::int32_t* keys, std::size_t n) {
  return HWY_DYNAMIC_DISPATCH(network_long)(keys, n);
}
bool sort_by_network(std::int16_t* keys, std::size_t n) {
  return HWY_DYNAMIC_DISPATCH(network_integer)(keys, n);
}
bool sort_by_network(std::int64_t* keys, std::size_t n) { return HWY_DYNAMIC_DISPATCH(network_i64)(keys, n); }
bool sort_by_network(std::uint64_t* keys, std::size_t n) {
  return HWY_DYNAMIC_DISPATCH(network_u64)(keys, n);
}
bool sort_by_network(std::uint32_t* keys, std::size_t n) {
  return HWY_DYNAMIC_DISPATCH(network_u32)(keys, n);
}
bool sort_by_network(std::uint16_t* keys, std::size_t n) {
  return HWY_DYNAMIC_DISPATCH(network_u16)(keys, n);
}

}  // namespace orvalisx::detail::sort
#endif  // HWY_ONCE
