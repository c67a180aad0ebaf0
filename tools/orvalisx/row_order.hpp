// The order SortX gives the rows of a table by one or more key columns, as a permutation.
#ifndef ORVALISX_TOOLS_ORVALISX_ROW_ORDER_HPP_
#define ORVALISX_TOOLS_ORVALISX_ROW_ORDER_HPP_

#include <cstdint>
#include <functional>
#include <vector>

#include "orvalisx/sortx.hpp"

namespace orvalisx::cli {

/// A permutation of items: order[j] is the item (counted from 0) that comes j-th.
using Order = std::vector<std::uint32_t>;

/// Key k (from 0) of an item: a number read again from the item's text whenever it is asked for, so
/// that no column of keys is kept beside the text.
template <class T>
using KeyAt = std::function<T(std::size_t key, std::uint32_t item)>;

/// The order of items 0..count by their key_count keys as VectorSort of the
/// keys' type sorts them ascending: stable, each stretch between NaN keys by
/// itself, a NaN key in its place. Key 0 is the first key; later ones break
/// its ties. Each key is sorted by the sorter (SortOrder 0) on a copy of that
/// key of every item; the items then follow their keys. Extra memory: that
/// copy and three counts per item. Returns false when the sorter refuses (its result -1).
template <class T>
bool sorted_order(SortX& sorter, std::size_t count, std::size_t key_count, const KeyAt<T>& key_at,
                  Order& order);

/// Sorts the keys in place with the sorter's VectorSort for T; true when it returns 1.
template <class T>
bool sort_keys(SortX& sorter, std::vector<T>& keys);

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_ROW_ORDER_HPP_
