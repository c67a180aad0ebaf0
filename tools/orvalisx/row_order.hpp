// The order SortX gives the rows of a table by one or more key columns, as a permutation.
#ifndef ORVALISX_TOOLS_ORVALISX_ROW_ORDER_HPP_
#define ORVALISX_TOOLS_ORVALISX_ROW_ORDER_HPP_

#include <cstdint>
#include <deque>
#include <vector>

#include "orvalisx/sortx.hpp"

namespace orvalisx::cli {

/// A permutation of items: order[j] is the item (counted from 0) that comes j-th.
using Order = std::vector<std::uint32_t>;

/// The order of the items by their keys as VectorSort of the keys' type sorts
/// them ascending: stable, each stretch between NaN keys by itself, a NaN key
/// in its place. keys_by_item[k] holds key column k of every item; the first
/// column is the first key, later ones break its ties. Each key column is
/// sorted by the sorter (SortOrder 0) on a copy; the items follow their keys.
/// Returns false when the sorter refuses (its result -1).
template <class T>
bool sorted_order(SortX& sorter, const std::vector<std::deque<T>>& keys_by_item, Order& order);

/// Sorts the keys in place with the sorter's VectorSort for T; true when it returns 1.
template <class T>
bool sort_keys(SortX& sorter, std::vector<T>& keys);

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_ROW_ORDER_HPP_
