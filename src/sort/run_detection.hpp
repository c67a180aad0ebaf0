// What the engines share: the count check, run detection over the whole input, and NaN stretches.
#ifndef ORVALISX_SRC_SORT_RUN_DETECTION_HPP_
#define ORVALISX_SRC_SORT_RUN_DETECTION_HPP_

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "orvalisx/error.hpp"
#include "sort/simd_scan.hpp"

namespace orvalisx::detail::sort {

/// A working-vector length: the subscript error (9) for a negative count.
inline std::size_t checked_count(Long n) {
  if (n < 0) raise_error(err::subscript);
  return static_cast<std::size_t>(n);
}

/// What one scan of the keys tells: the order they already have, if any,
/// and whether two neighbours are both zeros (which may differ in sign).
enum class Order { Ascending, NonIncreasing, Neither };
struct Run {
  Order order;
  bool has_zero_ties;
};

/// Ascending (each key >= the one before), non-increasing, or neither; a NaN
/// anywhere makes it neither, so NaN stretches take the general path. Scans
/// in blocks, stopping after the block in which both orders have failed, so
/// that unordered input costs one block.
template <class T>
Run find_run(const T* keys, std::size_t n) {
  constexpr std::size_t kBlock = 1024;
  PairFlags flags;
  for (std::size_t start = 1; start < n && !(flags.not_ascending && flags.not_non_increasing); start += kBlock) {
    const PairFlags block = scan_pairs(keys, start, std::min(n, start + kBlock));
    flags.not_ascending |= block.not_ascending;
    flags.not_non_increasing |= block.not_non_increasing;
    flags.zero_pair |= block.zero_pair;
  }
  const Order order = !flags.not_ascending        ? Order::Ascending
                      : !flags.not_non_increasing ? Order::NonIncreasing
                                                  : Order::Neither;
  return {order, flags.zero_pair};
}

/// Reverses each maximal group of equal keys in place.
template <class T, class Item>
void reverse_equal_groups(const T* keys, Item* items, std::size_t n) {
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && keys[j] == keys[i]) ++j;
    std::reverse(items + i, items + j);
    i = j;
  }
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_RUN_DETECTION_HPP_
