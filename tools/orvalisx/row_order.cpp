// Row orders from SortX's vector sorts: each key column sorted by the library, the rows placed by their keys.
#include "row_order.hpp"

#include <algorithm>
#include <numeric>
#include <span>

namespace orvalisx::cli {

namespace {

Long sort_vector(SortX& sorter, std::span<Double> v) {
  return sorter.VectorSort_Double(v, Long(v.size())).to_long();
}
Long sort_vector(SortX& sorter, std::span<Single> v) {
  return sorter.VectorSort_Single(v, Long(v.size())).to_long();
}
Long sort_vector(SortX& sorter, std::span<Long> v) {
  return sorter.VectorSort_Long(v, Long(v.size())).to_long();
}
Long sort_vector(SortX& sorter, std::span<Integer> v) {
  return sorter.VectorSort_Integer(v, Long(v.size())).to_long();
}

// The stable order of the items given the sorted copy of their keys (whose NaNs
// stand where the items' NaNs do): a NaN keeps its place; in each stretch
// between them the items with equal keys fill the places of their group in
// input order, which is what a stable sort of the stretch gives.
template <class T, class KeyOf>
void place_items(const std::vector<T>& sorted, KeyOf key_of, Order& placed) {
  const std::size_t n = sorted.size();
  std::vector<std::uint32_t> taken(n, 0);  // places of each group already filled, counted at its first place
  std::size_t begin = 0;
  while (begin < n) {
    std::size_t end = begin;
    while (end < n && sorted[end] == sorted[end]) ++end;
    auto first = sorted.begin() + static_cast<std::ptrdiff_t>(begin);
    auto last = sorted.begin() + static_cast<std::ptrdiff_t>(end);
    for (std::size_t i = begin; i < end; ++i) {
      auto group = static_cast<std::size_t>(std::lower_bound(first, last, key_of(i)) - sorted.begin());
      placed[group + taken[group]++] = static_cast<std::uint32_t>(i);
    }
    if (end < n) placed[end] = static_cast<std::uint32_t>(end);
    begin = end + 1;
  }
}

}  // namespace

template <class T>
bool sort_keys(SortX& sorter, std::vector<T>& keys) {
  return sort_vector(sorter, std::span<T>(keys)) == 1;
}

template <class T>
bool sorted_order(SortX& sorter, std::size_t count, std::size_t key_count, const KeyAt<T>& key_at,
                  Order& order) {
  sorter.SortOrder(0);
  // The last key first: each later pass is stable, so it keeps the order of the keys after it among its ties.
  bool identity = true;  // items in input order: order is not made yet
  for (std::size_t key = key_count; key-- > 0;) {
    auto key_of = [&](std::size_t i) {
      return key_at(key, identity ? static_cast<std::uint32_t>(i) : order[i]);
    };
    Order placed(count);
    {
      std::vector<T> sorted(count);
      for (std::size_t i = 0; i < count; ++i) sorted[i] = key_of(i);
      if (!sort_keys(sorter, sorted)) return false;
      place_items(sorted, key_of, placed);
    }
    if (!identity) {
      for (std::uint32_t& item : placed) item = order[item];
    }
    order.swap(placed);
    identity = false;
  }
  if (identity) {
    order.resize(count);
    std::iota(order.begin(), order.end(), std::uint32_t{0});
  }
  return true;
}

#define ORVALISX_ROW_ORDER_TYPE(T)                                                          \
  template bool sorted_order<T>(SortX&, std::size_t, std::size_t, const KeyAt<T>&, Order&); \
  template bool sort_keys<T>(SortX&, std::vector<T>&);
ORVALISX_ROW_ORDER_TYPE(Double)
ORVALISX_ROW_ORDER_TYPE(Single)
ORVALISX_ROW_ORDER_TYPE(Long)
ORVALISX_ROW_ORDER_TYPE(Integer)
#undef ORVALISX_ROW_ORDER_TYPE

}  // namespace orvalisx::cli
