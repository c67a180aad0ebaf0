// The engine of the column sorts: the permutation straight insertion computes, by radix passes or vqsort.
//
// Equal keys keep their input order, NaN positions stay fixed and each stretch
// between them is sorted by itself, with -0.0 and +0.0 equal (both take one
// key). After the run scan (linear, no storage), each stretch is sorted as
// (order-preserving key, position) pairs: below kPackedFrom keys by the stable
// radix sort of radix_sort.hpp on records; from there on by vqsort of the
// pairs packed into one word each (word_layout.hpp: key above position, 64
// bits, or 128 for Double), whose order is stable because no two words are
// equal. Measured on random keys: at 10^6 the radix passes are faster (3.1 ms
// against 4.1 for Long), at 4 x 10^6 vqsort is (21 ms against 35). Extra
// memory per element: two records (16 bytes each for Double, 8 for the
// others) below kPackedFrom, one word (16 bytes for Double, 8 for the others)
// from there on; made before any key is read.
#ifndef ORVALISX_SRC_SORT_INDEX_SORT_HPP_
#define ORVALISX_SRC_SORT_INDEX_SORT_HPP_

#include <hwy/base.h>
#include <hwy/contrib/sort/vqsort.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

#include "frame/work_array.hpp"
#include "orvalisx/types.hpp"
#include "sort/radix_key.hpp"
#include "sort/radix_sort.hpp"
#include "sort/run_detection.hpp"
#include "sort/word_layout.hpp"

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

/// From this many keys every stretch is sorted by vqsort of packed words.
inline constexpr std::size_t kPackedFrom = std::size_t{1} << 21;

/// Computes the permutation straight insertion computes.
template <class T>
class IndexSort {
  using Key = RadixKey<T>;
  using U = typename Key::U;
  using Rec = Indexed<U>;
  /// Key above position in one word, which orders by key, then position.
  using Packed = WordLayout<T, false, true>;
  using Word = typename Packed::Word;

 public:
  /// Makes the working storage for n keys: the subscript error (9) for a
  /// negative n, the out-of-memory error (7) when it cannot be had.
  explicit IndexSort(Long n) : n_(checked_count(n)) {
    if (n_ < kPackedFrom) {
      records_ = uninitialized_buffer<Rec>(n_);
      scratch_ = uninitialized_buffer<Rec>(n_);
    } else {
      words_ = uninitialized_buffer<Word>(n_);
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
    // Both zeros have one key, so that sorting by key and position leaves
    // them in input order, as straight insertion does. A NaN keeps its
    // place; the positions the stretches leave out are the NaNs'.
    std::size_t in_stretches = 0;
    for_each_stretch<T>(
        n, [&](std::size_t i) { return keys[i] != keys[i]; },
        [&](std::size_t begin, std::size_t end) {
          in_stretches += end - begin;
          if (words_)
            sort_packed(keys, begin, end, index);
          else
            sort_records(keys, begin, end, index);
        });
    if (in_stretches < n) {
      for (std::size_t i = 0; i < n; ++i)
        if (keys[i] != keys[i]) index[i] = static_cast<Long>(i) + 1;
    }
  }

 private:
  /// index[begin..end) for the stretch of keys[begin..end) by the stable radix sort of (key, position)
  /// records.
  void sort_records(const T* keys, std::size_t begin, std::size_t end, Long* index) {
    Rec* a = records_.get() + begin;
    for (std::size_t i = begin; i < end; ++i)
      a[i - begin] = Rec{Key::encode_equal_zeros(keys[i]), static_cast<std::uint32_t>(i)};
    const Rec* sorted = radix_sort(a, scratch_.get() + begin, end - begin, 8 * static_cast<int>(sizeof(U)));
    for (std::size_t k = 0; k < end - begin; ++k)
      index[begin + k] = static_cast<Long>(sorted[k].position) + 1;
  }

  /// The same by vqsort of the records packed into words, which are all distinct.
  void sort_packed(const T* keys, std::size_t begin, std::size_t end, Long* index) {
    Word* words = words_.get() + begin;
    for (std::size_t i = begin; i < end; ++i)
      words[i - begin] = Packed::make(0, keys[i], static_cast<std::uint32_t>(i));
    (*vqsort_)(words, end - begin, hwy::SortAscending());
    for (std::size_t k = 0; k < end - begin; ++k)
      index[begin + k] = static_cast<Long>(Packed::position_of(words[k])) + 1;
  }

  std::size_t n_;
  std::unique_ptr<Rec[]> records_, scratch_;  // radix passes (below kPackedFrom keys)
  std::unique_ptr<Word[]> words_;             // vqsort (from kPackedFrom keys)
  std::optional<hwy::Sorter> vqsort_;
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_INDEX_SORT_HPP_
