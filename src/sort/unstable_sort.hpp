// The fastest unstable sort of NaN-free keys by their count: a sorting network, std::sort or vqsort.
#ifndef ORVALISX_SRC_SORT_UNSTABLE_SORT_HPP_
#define ORVALISX_SRC_SORT_UNSTABLE_SORT_HPP_

#include <hwy/contrib/sort/vqsort.h>

#include <algorithm>
#include <cstddef>

#include "sort/sorting_network.hpp"

namespace orvalisx::detail::sort {

/// Below this many keys std::sort beats vqsort's fixed cost (about 0.3 us:
/// it draws a random pivot seed from the system on every call).
inline constexpr std::size_t kVqsortFrom = 512;

/// Sorts keys[0..count) ascending, not stably: by a sorting network where one
/// fits (keys of a type it has), std::sort below kVqsortFrom, vqsort (whose
/// sorter is needed only from there) above. Zeros of either sign come out in
/// any order.
template <class K>
void sort_unstable(const hwy::Sorter* vqsort, K* keys, std::size_t count) {
  if constexpr (requires { sort_by_network(keys, count); }) {
    if (sort_by_network(keys, count)) return;
  }
  if (count < kVqsortFrom) return std::sort(keys, keys + count);
  (*vqsort)(keys, count, hwy::SortAscending());
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_UNSTABLE_SORT_HPP_
