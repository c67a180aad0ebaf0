// The sort engine: exactly the result of straight insertion, in linear passes.
//
// Straight insertion moves a key in front of another only past a strictly
// greater key, and "greater" is false when either key is a NaN. Its result is
// therefore: NaN positions fixed, each stretch between them sorted by itself,
// stably, with -0.0 and +0.0 equal. The engine first looks for an ascending
// or a non-increasing run over the whole input (linear time, no scratch);
// otherwise it sorts each stretch with a stable radix sort on order-preserving
// keys and puts the zeros of each stretch back in their input order.
#ifndef ORVALISX_SRC_SORT_SORT_ENGINE_HPP_
#define ORVALISX_SRC_SORT_SORT_ENGINE_HPP_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/work_array.hpp"
#include "sort/radix_key.hpp"
#include "sort/radix_sort.hpp"

namespace orvalisx::detail::sort {

/// A working-vector length: the subscript error (9) for a negative count.
inline std::size_t checked_count(Long n) {
  if (n < 0) raise_error(err::subscript);
  return static_cast<std::size_t>(n);
}

/// What one scan of the keys tells: the order they already have, if any,
/// and whether two neighbours are both zeros (which may differ in sign:
/// the only equal keys whose order can be seen in the values).
enum class Order { Ascending, NonIncreasing, Neither };
struct Run {
  Order order;
  bool has_zero_ties;
};

/// Counts, over neighbours keys[i - 1], keys[i] for i in [start, end), the
/// pairs out of ascending order, out of non-increasing order (a NaN is out
/// of both) and the pairs of zeros. The counts only need to be 0 or not.
struct PairCounts {
  std::size_t not_ascending = 0, not_non_increasing = 0, zero_pairs = 0;
};

/// The plain loop; it compiles to vector compares for the integer types.
template <class T>
void count_pairs_scalar(const T* keys, std::size_t start, std::size_t end, PairCounts& counts) {
  for (std::size_t i = start; i < end; ++i) {
    counts.not_ascending += !(keys[i - 1] <= keys[i]);
    counts.not_non_increasing += !(keys[i - 1] >= keys[i]);
    if constexpr (std::is_floating_point_v<T>) counts.zero_pairs += (keys[i - 1] == 0) & (keys[i] == 0);
  }
}

#if defined(__SSE2__)
/// SSE2 compares for the reals, which the compiler does not produce from the
/// plain loop (a NaN must count as out of order, so the compares are the
/// negated ones).
struct SseDoubles {
  using Vector = __m128d;
  static constexpr std::size_t kLanes = 2;
  static Vector load(const double* p) { return _mm_loadu_pd(p); }
  static Vector not_le(Vector a, Vector b) { return _mm_cmpnle_pd(a, b); }
  static Vector not_ge(Vector a, Vector b) { return _mm_cmpnge_pd(a, b); }
  static Vector both_zero(Vector a, Vector b) {
    return _mm_and_pd(_mm_cmpeq_pd(a, _mm_setzero_pd()), _mm_cmpeq_pd(b, _mm_setzero_pd()));
  }
  static Vector either(Vector a, Vector b) { return _mm_or_pd(a, b); }
  static Vector none() { return _mm_setzero_pd(); }
  static bool any(Vector a) { return _mm_movemask_pd(a) != 0; }
};
struct SseSingles {
  using Vector = __m128;
  static constexpr std::size_t kLanes = 4;
  static Vector load(const float* p) { return _mm_loadu_ps(p); }
  static Vector not_le(Vector a, Vector b) { return _mm_cmpnle_ps(a, b); }
  static Vector not_ge(Vector a, Vector b) { return _mm_cmpnge_ps(a, b); }
  static Vector both_zero(Vector a, Vector b) {
    return _mm_and_ps(_mm_cmpeq_ps(a, _mm_setzero_ps()), _mm_cmpeq_ps(b, _mm_setzero_ps()));
  }
  static Vector either(Vector a, Vector b) { return _mm_or_ps(a, b); }
  static Vector none() { return _mm_setzero_ps(); }
  static bool any(Vector a) { return _mm_movemask_ps(a) != 0; }
};

template <class Sse, class T>
void count_pairs_sse(const T* keys, std::size_t start, std::size_t end, PairCounts& counts) {
  auto up = Sse::none(), down = Sse::none(), zeros = Sse::none();
  std::size_t i = start;
  for (; i + Sse::kLanes <= end; i += Sse::kLanes) {
    auto before = Sse::load(keys + i - 1), after = Sse::load(keys + i);
    up = Sse::either(up, Sse::not_le(before, after));
    down = Sse::either(down, Sse::not_ge(before, after));
    zeros = Sse::either(zeros, Sse::both_zero(before, after));
  }
  counts.not_ascending += Sse::any(up);
  counts.not_non_increasing += Sse::any(down);
  counts.zero_pairs += Sse::any(zeros);
  count_pairs_scalar(keys, i, end, counts);
}
#endif

template <class T>
void count_pairs(const T* keys, std::size_t start, std::size_t end, PairCounts& counts) {
#if defined(__SSE2__)
  if constexpr (std::is_same_v<T, double>) return count_pairs_sse<SseDoubles>(keys, start, end, counts);
  if constexpr (std::is_same_v<T, float>) return count_pairs_sse<SseSingles>(keys, start, end, counts);
#endif
  count_pairs_scalar(keys, start, end, counts);
}

/// Ascending (each key >= the one before), non-increasing, or neither; a NaN
/// anywhere makes it neither, so NaN stretches take the general path. Scans
/// in blocks, stopping after the block in which both orders have failed.
template <class T>
Run find_run(const T* keys, std::size_t n) {
  constexpr std::size_t kBlock = 1024;
  PairCounts counts;
  for (std::size_t start = 1; start < n && (counts.not_ascending == 0 || counts.not_non_increasing == 0);
       start += kBlock)
    count_pairs(keys, start, std::min(n, start + kBlock), counts);
  Order order = counts.not_ascending == 0        ? Order::Ascending
                : counts.not_non_increasing == 0 ? Order::NonIncreasing
                                                 : Order::Neither;
  return {order, counts.zero_pairs != 0};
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

/// Sorts records[0..n) stably by key with radix passes over the low bits in
/// which the keys differ; scratch holds n records.
template <class Rec>
void radix_sort_in_place(Rec* records, Rec* scratch, std::size_t n) {
  decltype(key_of(*records)) differ = 0;
  for (std::size_t i = 1; i < n; ++i) differ |= key_of(records[i]) ^ key_of(records[0]);
  Rec* sorted = radix_sort(records, scratch, n, std::bit_width(differ));
  if (sorted != records) std::memcpy(static_cast<void*>(records), sorted, n * sizeof(Rec));
}

/// Sorts values in place exactly as straight insertion orders them. The
/// working storage is made when the sort is created, so that its failures
/// (a negative count: error 9; exhausted memory: error 7) come before any
/// data is read.
template <class T>
class ValueSort {
  using Key = RadixKey<T>;
  using U = typename Key::U;

 public:
  explicit ValueSort(Long n) : n_(checked_count(n)), scratch_(uninitialized_buffer<U>(n_)) {}

  /// Sorts data[0..n) ascending, or writes the ascending result reversed.
  void run(T* data, bool descending) {
    const std::size_t n = n_;
    const Run run = find_run(data, n);
    switch (run.order) {
      case Order::Ascending:
        if (descending) std::reverse(data, data + n);
        return;
      case Order::NonIncreasing:
        // Ascending is the reverse with equal keys back in input order; its
        // reverse, descending, is the input with each equal group reversed.
        // Reversing a group of equal values changes nothing unless it holds
        // zeros of both signs.
        if (!descending) std::reverse(data, data + n);
        if (run.has_zero_ties) reverse_equal_groups(data, data, n);
        return;
      case Order::Neither:
        break;
    }
    // Encode in place: the keys' unsigned order is the values' order.
    U* keys = reinterpret_cast<U*>(data);
    bool has_negative_zero = false;
    for (std::size_t i = 0; i < n; ++i) {
      keys[i] = Key::encode(data[i]);
      if constexpr (std::is_floating_point_v<T>) has_negative_zero |= keys[i] == Key::kNegativeZero;
    }
    for_each_stretch<T>(
        n, [&](std::size_t i) { return Key::is_nan(keys[i]); },
        [&](std::size_t begin, std::size_t end) {
          sort_stretch(keys + begin, scratch_.get() + begin, end - begin, has_negative_zero);
        });
    for (std::size_t i = 0; i < n; ++i) data[i] = Key::decode(keys[i]);
    if (descending) std::reverse(data, data + n);
  }

 private:
  /// Sorts one stretch of keys in place; zeros keep their input order of signs.
  static void sort_stretch(U* keys, U* scratch, std::size_t n, bool has_negative_zero) {
    std::vector<bool> negative;
    if constexpr (std::is_floating_point_v<T>)
      if (has_negative_zero)
        for (std::size_t i = 0; i < n; ++i)
          if (keys[i] == Key::kNegativeZero || keys[i] == Key::kPositiveZero)
            negative.push_back(keys[i] == Key::kNegativeZero);
    radix_sort_in_place(keys, scratch, n);
    if (!negative.empty()) {
      U* zero = std::lower_bound(keys, keys + n, Key::kNegativeZero);
      for (bool is_negative : negative) *zero++ = is_negative ? Key::kNegativeZero : Key::kPositiveZero;
    }
  }

  std::size_t n_;
  std::unique_ptr<U[]> scratch_;
};

/// Computes the permutation straight insertion computes; working storage as
/// for ValueSort.
template <class T>
class IndexSort {
  using Key = RadixKey<T>;
  using U = typename Key::U;
  using Rec = Indexed<U>;

 public:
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
    radix_sort_in_place(a, scratch, n);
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

#endif  // ORVALISX_SRC_SORT_SORT_ENGINE_HPP_
