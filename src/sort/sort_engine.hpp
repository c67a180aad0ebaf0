// The sort engine: the exact result of straight insertion, in O(n) per pass.
//
// Straight insertion moves a key in front of another only past a strictly
// greater key, and "greater" is false when either key is a NaN. Its result is
// therefore: NaN positions fixed, each stretch between them sorted by itself,
// stably, with -0.0 and +0.0 equal. The engine gets exactly that result with
// a stable LSD radix sort on order-preserving keys, per stretch, after
// checking each stretch for an ascending or non-increasing run (linear time).
#ifndef ORVALISX_SRC_SORT_SORT_ENGINE_HPP_
#define ORVALISX_SRC_SORT_SORT_ENGINE_HPP_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/work_array.hpp"
#include "sort/radix_key.hpp"

namespace orvalisx::detail::sort {

/// A key with the input position it came from (positions fit 32 bits).
template <class U>
struct Indexed {
  U key;
  std::uint32_t position;
};

template <class U>
inline U key_of(U key) {
  return key;
}
template <class U>
inline U key_of(const Indexed<U>& rec) {
  return rec.key;
}

/// Digit layout of the radix sort: 11-bit digits for 32- and 64-bit keys,
/// 8-bit digits for 16-bit keys.
template <class Rec>
struct RadixShape {
  using U = decltype(key_of(std::declval<Rec>()));
  static constexpr int kBits = 8 * sizeof(U);
  static constexpr int kDigit = kBits <= 16 ? 8 : 11;
  static constexpr int kPasses = (kBits + kDigit - 1) / kDigit;
  static constexpr std::size_t kBuckets = std::size_t{1} << kDigit;
  static constexpr U kMask = U(kBuckets - 1);
};

/// Stable LSD radix sort of n records by key; b is scratch of n records and
/// counts scratch of kPasses * kBuckets entries. Returns where the sorted
/// records are (a or b). Digits on which every key agrees are skipped.
template <class Rec>
Rec* radix_sort(Rec* a, Rec* b, std::size_t n, std::uint32_t* counts) {
  using S = RadixShape<Rec>;
  using U = typename S::U;
  std::fill(counts, counts + S::kPasses * S::kBuckets, 0u);
  for (std::size_t i = 0; i < n; ++i) {
    U key = key_of(a[i]);
    for (int p = 0; p < S::kPasses; ++p) ++counts[p * S::kBuckets + ((key >> (p * S::kDigit)) & S::kMask)];
  }
  for (int p = 0; p < S::kPasses; ++p) {
    std::uint32_t* count = counts + p * S::kBuckets;
    const int shift = p * S::kDigit;
    if (count[(key_of(a[0]) >> shift) & S::kMask] == n) continue;  // every key has this digit
    std::uint32_t sum = 0;
    for (std::size_t d = 0; d < S::kBuckets; ++d) {
      std::uint32_t c = count[d];
      count[d] = sum;
      sum += c;
    }
    for (std::size_t i = 0; i < n; ++i) b[count[(key_of(a[i]) >> shift) & S::kMask]++] = a[i];
    std::swap(a, b);
  }
  return a;
}

/// Stable insertion sort by key, for short stretches.
template <class Rec>
void insertion_sort(Rec* a, std::size_t n) {
  for (std::size_t j = 1; j < n; ++j) {
    Rec moving = a[j];
    std::size_t i = j;
    for (; i > 0 && key_of(a[i - 1]) > key_of(moving); --i) a[i] = a[i - 1];
    a[i] = moving;
  }
}

/// Reverses a non-increasing stretch into ascending order while keeping
/// records with equal keys in their input order.
template <class Rec>
void reverse_runs(Rec* a, std::size_t n) {
  std::reverse(a, a + n);
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && key_of(a[j]) == key_of(a[i])) ++j;
    std::reverse(a + i, a + j);
    i = j;
  }
}

inline constexpr std::size_t kInsertionLimit = 32;

/// A working-vector length: the subscript error (9) for a negative count.
inline std::size_t checked_count(Long n) {
  if (n < 0) raise_error(err::subscript);
  return static_cast<std::size_t>(n);
}

/// Sorts stretches of records stably by key, with scratch for the largest.
template <class Rec>
class StretchSorter {
 public:
  explicit StretchSorter(std::size_t n) : scratch_(uninitialized_buffer<Rec>(n)) {}

  /// Sorts a[0..n); b = the scratch at the same offset. Returns where they are.
  Rec* sort(Rec* a, std::size_t offset, std::size_t n) {
    Rec* b = scratch_.get() + offset;
    if (n < kInsertionLimit) {
      insertion_sort(a, n);
      return a;
    }
    bool ascending = true, non_increasing = true;
    for (std::size_t i = 1; i < n && (ascending || non_increasing); ++i) {
      ascending = ascending && key_of(a[i - 1]) <= key_of(a[i]);
      non_increasing = non_increasing && key_of(a[i - 1]) >= key_of(a[i]);
    }
    if (ascending) return a;
    if (non_increasing) {
      reverse_runs(a, n);
      return a;
    }
    if (counts_.empty()) counts_.resize(RadixShape<Rec>::kPasses * RadixShape<Rec>::kBuckets);
    return radix_sort(a, b, n, counts_.data());
  }

 private:
  std::unique_ptr<Rec[]> scratch_;
  std::vector<std::uint32_t> counts_;
};

/// Calls visit(begin, end) for each stretch of positions between NaN keys,
/// and nan(position) for each NaN position, in order.
template <class T, class Rec, class Visit, class Nan>
void for_each_stretch(const Rec* keys, std::size_t n, Visit visit, Nan nan) {
  if constexpr (!std::is_floating_point_v<T>) {
    (void)nan;
    visit(std::size_t{0}, n);
  } else {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (RadixKey<T>::is_nan(key_of(keys[i]))) {
        if (i > begin) visit(begin, i);
        nan(i);
        begin = i + 1;
      }
    }
    if (n > begin) visit(begin, n);
  }
}

/// The sign of each zero of keys[0..n), in order (reals only).
template <class T, class Rec>
std::vector<bool> zero_signs(const Rec* keys, std::size_t n) {
  std::vector<bool> negative;
  for (std::size_t i = 0; i < n; ++i) {
    auto key = key_of(keys[i]);
    if (key == RadixKey<T>::kNegativeZero || key == RadixKey<T>::kPositiveZero)
      negative.push_back(key == RadixKey<T>::kNegativeZero);
  }
  return negative;
}

/// The first zero of a sorted stretch (reals only): where -0.0 or +0.0 begin.
template <class T, class Rec>
std::size_t first_zero(const Rec* sorted, std::size_t n) {
  return static_cast<std::size_t>(
      std::lower_bound(sorted, sorted + n, RadixKey<T>::kNegativeZero,
                       [](const Rec& rec, auto key) { return key_of(rec) < key; }) -
      sorted);
}

/// Sorts values exactly as straight insertion orders them. The working
/// storage is made when the sort is created, so that its failures (a negative
/// count: error 9; exhausted memory: error 7) come before any data is read.
template <class T>
class ValueSort {
  using Key = RadixKey<T>;
  using U = typename Key::U;

 public:
  explicit ValueSort(Long n)
      : n_(checked_count(n)), keys_(uninitialized_buffer<U>(n_)), sorter_(n_) {}

  /// Sorts in[0..n) and writes the result to out, reversed when reverse is
  /// set. in and out may be the same memory: all is read before anything is written.
  void run(const T* in, T* out, bool reverse) {
    const std::size_t n = n_;
    U* a = keys_.get();
    bool has_negative_zero = false;
    for (std::size_t i = 0; i < n; ++i) {
      a[i] = Key::encode(in[i]);
      if constexpr (std::is_floating_point_v<T>) has_negative_zero |= a[i] == Key::kNegativeZero;
    }
    auto put = [&](std::size_t position, U key) { out[reverse ? n - 1 - position : position] = Key::decode(key); };
    for_each_stretch<T>(
        a, n,
        [&](std::size_t begin, std::size_t end) {
          std::size_t count = end - begin;
          std::vector<bool> signs;
          if constexpr (std::is_floating_point_v<T>)
            if (has_negative_zero) signs = zero_signs<T>(a + begin, count);
          U* sorted = sorter_.sort(a + begin, begin, count);
          if constexpr (std::is_floating_point_v<T>) {
            // Stability among zeros: they come out in their input order of signs.
            std::size_t zero = first_zero<T>(sorted, count);
            for (bool negative : signs) sorted[zero++] = negative ? Key::kNegativeZero : Key::kPositiveZero;
          }
          for (std::size_t i = 0; i < count; ++i) put(begin + i, sorted[i]);
        },
        [&](std::size_t position) { put(position, a[position]); });
  }

 private:
  std::size_t n_;
  std::unique_ptr<U[]> keys_;
  StretchSorter<U> sorter_;
};

/// Computes the permutation straight insertion computes; working storage
/// as for ValueSort.
template <class T>
class IndexSort {
  using Key = RadixKey<T>;
  using U = typename Key::U;
  using Rec = Indexed<U>;

 public:
  explicit IndexSort(Long n)
      : n_(checked_count(n)), records_(uninitialized_buffer<Rec>(n_)), sorter_(n_) {}

  /// index[k] := the 1-based position in keys[0..n) of the k-th key in ascending order.
  void run(const T* keys, Long* index) {
    const std::size_t n = n_;
    Rec* a = records_.get();
    for (std::size_t i = 0; i < n; ++i) a[i] = Rec{Key::encode(keys[i]), static_cast<std::uint32_t>(i)};
    auto put = [&](std::size_t position, const Rec& rec) { index[position] = static_cast<Long>(rec.position) + 1; };
    for_each_stretch<T>(
        a, n,
        [&](std::size_t begin, std::size_t end) {
          std::size_t count = end - begin;
          Rec* sorted = sorter_.sort(a + begin, begin, count);
          if constexpr (std::is_floating_point_v<T>) {
            // Stability among zeros: -0.0 and +0.0 are equal, so the zeros'
            // two sorted groups merge back into input order.
            std::size_t zero = first_zero<T>(sorted, count);
            std::size_t split = zero;
            while (split < count && sorted[split].key == Key::kNegativeZero) ++split;
            std::size_t end_zero = split;
            while (end_zero < count && sorted[end_zero].key == Key::kPositiveZero) ++end_zero;
            std::inplace_merge(sorted + zero, sorted + split, sorted + end_zero,
                               [](const Rec& x, const Rec& y) { return x.position < y.position; });
          }
          for (std::size_t i = 0; i < count; ++i) put(begin + i, sorted[i]);
        },
        [&](std::size_t position) { put(position, a[position]); });
  }

 private:
  std::size_t n_;
  std::unique_ptr<Rec[]> records_;
  StretchSorter<Rec> sorter_;
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_SORT_ENGINE_HPP_
