// The engine of the column sorts: the permutation straight insertion computes, by radix passes or vqsort.
//
// Equal keys keep their input order, NaN positions stay fixed and each stretch
// between them is sorted by itself, with -0.0 and +0.0 equal (merged back into
// input order). After the run scan (linear, no storage), each stretch is
// sorted as (order-preserving key, position) records: below kPackedFrom keys
// by the stable radix sort of radix_sort.hpp; from there on by vqsort of the
// records packed into one word each (key above position: 64 bits, or 128 for
// Double), whose order is stable because no two words are equal. Measured on
// random keys: at 10^6 the radix passes are faster (3.1 ms against 4.1 for
// Long), at 4 x 10^6 vqsort is (21 ms against 35). Extra memory: two records
// per element (2 x 16 bytes for Double, 2 x 8 for the others), made before
// any key is read.
#ifndef ORVALISX_SRC_SORT_INDEX_SORT_HPP_
#define ORVALISX_SRC_SORT_INDEX_SORT_HPP_

#include <hwy/base.h>
#include <hwy/contrib/sort/vqsort.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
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

/// From this many keys every stretch is sorted by vqsort of packed records.
inline constexpr std::size_t kPackedFrom = std::size_t{1} << 21;

/// Computes the permutation straight insertion computes.
template <class T>
class IndexSort {
  using Key = RadixKey<T>;
  using U = typename Key::U;
  using Rec = Indexed<U>;
  /// A record in one word that orders by key, then position.
  using Packed = std::conditional_t<sizeof(U) == 8, hwy::uint128_t, std::uint64_t>;

 public:
  /// Makes the working storage for n keys: the subscript error (9) for a
  /// negative n, the out-of-memory error (7) when it cannot be had.
  explicit IndexSort(Long n) : n_(checked_count(n)), records_(uninitialized_buffer<Rec>(n_)) {
    if (n_ < kPackedFrom) {
      scratch_ = uninitialized_buffer<Rec>(n_);
    } else {
      packed_ = uninitialized_buffer<Packed>(n_);
      vqsort_.emplace();
    }
  }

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
        [&](std::size_t begin, std::size_t end) { sort_stretch(a + begin, begin, end - begin); });
    for (std::size_t i = 0; i < n; ++i) index[i] = static_cast<Long>(a[i].position) + 1;
  }

 private:
  /// Sorts the stretch of records a[0..n), which starts at position begin,
  /// in place; zeros merge back into input order.
  void sort_stretch(Rec* a, std::size_t begin, std::size_t n) {
    if (packed_) {
      sort_packed(a, packed_.get() + begin, n);
    } else {
      Rec* sorted = radix_sort(a, scratch_.get() + begin, n, 8 * static_cast<int>(sizeof(U)));
      if (sorted != a) std::memcpy(static_cast<void*>(a), sorted, n * sizeof(Rec));
    }
    if constexpr (std::is_floating_point_v<T>) {
      auto by_key = [](const Rec& rec, U key) { return rec.key < key; };
      Rec* zero = std::lower_bound(a, a + n, Key::kNegativeZero, by_key);
      Rec* split = std::lower_bound(zero, a + n, Key::kPositiveZero, by_key);
      Rec* end = std::lower_bound(split, a + n, U(Key::kPositiveZero + 1), by_key);
      std::inplace_merge(zero, split, end, [](const Rec& x, const Rec& y) { return x.position < y.position; });
    }
  }

  /// Sorts a[0..n) by vqsort of the records packed into words.
  void sort_packed(Rec* a, Packed* words, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if constexpr (sizeof(U) == 8) words[i] = Packed{a[i].position, a[i].key};  // {low, high}
      else words[i] = (Packed{a[i].key} << 32) | a[i].position;
    }
    (*vqsort_)(words, n, hwy::SortAscending());
    for (std::size_t i = 0; i < n; ++i) {
      if constexpr (sizeof(U) == 8) a[i] = Rec{words[i].hi, static_cast<std::uint32_t>(words[i].lo)};
      else a[i] = Rec{static_cast<U>(words[i] >> 32), static_cast<std::uint32_t>(words[i])};
    }
  }

  std::size_t n_;
  std::unique_ptr<Rec[]> records_;
  std::unique_ptr<Rec[]> scratch_;  // radix passes (stretches below kPackedFrom)
  std::unique_ptr<Packed[]> packed_;
  std::optional<hwy::Sorter> vqsort_;
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_INDEX_SORT_HPP_
