// The engine of the column sorts: the permutation straight insertion computes, by stable radix passes.
//
// Equal keys keep their input order, NaN positions stay fixed and each stretch
// between them is sorted by itself, with -0.0 and +0.0 equal (merged back into
// input order). After the run scan (linear, no storage), each stretch is
// sorted as (order-preserving key, position) records by the radix sort of
// radix_sort.hpp. Extra memory: two records per element (2 x 16 bytes for
// Double, 2 x 8 for the others), made before any key is read.
#ifndef ORVALISX_SRC_SORT_INDEX_SORT_HPP_
#define ORVALISX_SRC_SORT_INDEX_SORT_HPP_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "frame/work_array.hpp"
#include "orvalisx/types.hpp"
#include "sort/radix_key.hpp"
#include "sort/radix_sort.hpp"
#include "sort/run_detection.hpp"

namespace orvalisx::detail::sort {

/// Calls visit(begin, end) for each stretch of positions between those where
/// is_nan holds (the whole range for integer types).
template <class T, class IsNan, class Visit>
void for_each_stretch(std::size_t n, IsNan is_nan, Visit visit) {
  std::size_t begin = 0;
  if constexpr (std::is_floating_point_v<T>) {
    for (std::size_t i = 0; i < n; ++i) {
      if (is_nan(i)) {
        if (i > begin) visit(begin, i);
        begin = i + 1;
      }
    }
  }
  if (n > begin) visit(begin, n);
}

/// Computes the permutation straight insertion computes.
template <class T>
class IndexSort {
  using Key = RadixKey<T>;
  using U = typename Key::U;
  using Rec = Indexed<U>;

 public:
  /// Makes the working storage for n keys: the subscript error (9) for a
  /// negative n, the out-of-memory error (7) when it cannot be had.
  explicit IndexSort(Long n)
      : n_(checked_count(n)), records_(uninitialized_buffer<Rec>(n_)), scratch_(uninitialized_buffer<Rec>(n_)) {}

  /// index[k] := the 1-based position in keys[0..n) of the k-th key in ascending order.
  void run(const T* keys, Long* index) {
    const std::size_t n = n_;
    switch (find_run(keys, n).order) {
      case Order::Ascending:
        for (std::size_t i = 0; i < n; ++i) index[i] = static_cast<Long>(i) + 1;
        return;
      case Order::NonIncreasing:
        // The groups of equal keys from the last to the first, each in input order.
        for (std::size_t out = 0, end = n; end > 0;) {
          std::size_t begin = end - 1;
          while (begin > 0 && keys[begin - 1] == keys[end - 1]) --begin;
          for (std::size_t i = begin; i < end; ++i) index[out++] = static_cast<Long>(i) + 1;
          end = begin;
        }
        return;
      case Order::Neither:
        break;
    }
    Rec* a = records_.get();
    for (std::size_t i = 0; i < n; ++i) a[i] = Rec{Key::encode(keys[i]), static_cast<std::uint32_t>(i)};
    for_each_stretch<T>(
        n, [&](std::size_t i) { return keys[i] != keys[i]; },
        [&](std::size_t begin, std::size_t end) { sort_stretch(a + begin, scratch_.get() + begin, end - begin); });
    for (std::size_t i = 0; i < n; ++i) index[i] = static_cast<Long>(a[i].position) + 1;
  }

 private:
  /// Sorts one stretch of records in place; zeros merge back into input order.
  static void sort_stretch(Rec* a, Rec* scratch, std::size_t n) {
    Rec* sorted = radix_sort(a, scratch, n, 8 * static_cast<int>(sizeof(U)));
    if (sorted != a) std::memcpy(static_cast<void*>(a), sorted, n * sizeof(Rec));
    if constexpr (std::is_floating_point_v<T>) {
      auto by_key = [](const Rec& rec, U key) { return rec.key < key; };
      Rec* zero = std::lower_bound(a, a + n, Key::kNegativeZero, by_key);
      Rec* split = std::lower_bound(zero, a + n, Key::kPositiveZero, by_key);
      Rec* end = std::lower_bound(split, a + n, U(Key::kPositiveZero + 1), by_key);
      std::inplace_merge(zero, split, end, [](const Rec& x, const Rec& y) { return x.position < y.position; });
    }
  }

  std::size_t n_;
  std::unique_ptr<Rec[]> records_;
  std::unique_ptr<Rec[]> scratch_;
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_INDEX_SORT_HPP_
