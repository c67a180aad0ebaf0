// The keys-only engine of the vector sorts: the values straight insertion writes, by faster means.
//
// Straight insertion moves a key in front of another only past a strictly
// greater key, and "greater" is false when either key is a NaN. Its result is
// therefore: NaN positions fixed, each stretch between them sorted by itself,
// with equal keys in input order. Equal keys are identical bits except -0.0
// and +0.0, so any sort gives the same values once the zeros of each stretch
// are written back in their input order of signs. Paths:
//   - vectors and stretches below kShortStretch: straight insertion on the
//     values; longer vectors first get one scan for an ascending or
//     non-increasing run over the whole input (linear, no storage);
//   - other stretches: a sorting network in vector registers where one fits
//     (up to 128 Doubles or 256 Singles with AVX-512), std::sort below
//     kVqsortFrom, vqsort (Highway) above; on the values, or on
//     order-preserving unsigned keys where a stretch holds +inf;
//   - 16-bit integers from kCountingFrom, 8-bit ones from kShortStretch: a
//     counting sort of the whole vector;
//   - from kFewFrom keys, where a sample finds at most kFewValues distinct
//     values (few_values.hpp): their count by vector compares, for the
//     whole vector of reals when no zero is among them, else per stretch,
//     and before a counting sort (whose hot counters would stall).
// Extra memory: none for a run or a short vector; for reals, one bit per
// element for the signs of the zeros (touched only where there are zeros);
// vqsort's own few kilobytes; for the counting sort, one 32-bit counter per
// key value (256 KiB for 16-bit keys, 1 KiB for 8-bit ones) whatever n. All of it is made when the sort is
// created, before the caller's data is read, so that a failed allocation leaves the data as it was.
#ifndef ORVALISX_SRC_SORT_VALUE_SORT_HPP_
#define ORVALISX_SRC_SORT_VALUE_SORT_HPP_

#include <hwy/contrib/sort/vqsort.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

#include "frame/work_array.hpp"
#include "orvalisx/types.hpp"
#include "sort/few_values.hpp"
#include "sort/radix_key.hpp"
#include "sort/run_detection.hpp"
#include "sort/sorting_network.hpp"
#include "sort/unstable_sort.hpp"
#include "sort/zero_signs.hpp"

namespace orvalisx::detail::sort {

/// Below this many keys a stretch is sorted by straight insertion.
inline constexpr std::size_t kShortStretch = 24;
/// From this many 16-bit keys a counting sort beats vqsort on random keys
/// (measured: 433 us against 404 at 2^17 keys, 636 against 865 at 2^18);
/// below, its 65536 counters cost more than the keys. 8-bit keys, which
/// vqsort does not sort, have 256 counters and count from kShortStretch.
inline constexpr std::size_t kCountingFrom = std::size_t{1} << 17;

/// Sorts values in place exactly as straight insertion orders them.
template <class T>
class ValueSort {
  static constexpr bool kReal = std::is_floating_point_v<T>;
  static constexpr bool kCounting = std::is_integral_v<T> && sizeof(T) <= 2;
  static constexpr std::size_t kCounters = kCounting ? std::size_t{1} << (8 * sizeof(T)) : 0;
  static constexpr std::size_t kCountFrom = sizeof(T) == 1 ? kShortStretch : kCountingFrom;

 public:
  /// Makes the working storage for n keys: the subscript error (9) for a
  /// negative n, the out-of-memory error (7) when it cannot be had.
  explicit ValueSort(Long n) : n_(checked_count(n)) {
    if (kCounting && n_ >= kCountFrom) {
      counts_ = uninitialized_buffer<std::uint32_t>(kCounters);
    } else if (n_ >= kVqsortFrom) {
      vqsort_.emplace();
    }
    if (kReal && n_ >= kShortStretch) zero_signs_ = uninitialized_buffer<std::uint64_t>(n_ / 64 + 1);
  }

  /// Sorts data[0..n) ascending, or writes the ascending result reversed.
  void run(T* data, bool descending) {
    const std::size_t n = n_;
    if (n < kShortStretch) return sort_short(data, n, descending);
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
    if constexpr (kCounting) {
      if (counts_) return counting_sort(data, descending);
    }
    if constexpr (kReal) {
      // Few values, none a zero: no NaN and no sign of a zero to keep.
      if (n >= kFewFrom && sort_few_values(data, n, descending, false)) return;
      for (std::size_t begin = 0; begin < n;) {
        const std::size_t end = sort_stretch_of_reals(data, begin);
        begin = end + 1;  // past the NaN
      }
    } else if constexpr (sizeof(T) > 1) {  // 8-bit keys are always counted here
      sort_stretch(data, n);
    }
    if (descending) std::reverse(data, data + n);
  }

  /// Sorts n < kShortStretch values as run() does: straight insertion, NaNs
  /// staying put with no scan for them. No flag is raised and no flush mode
  /// applies (a subnormal orders by its value): reals that are all zeros or
  /// normal numbers are compared as such, which raises nothing; others
  /// (NaNs, infinities, subnormals) are sorted as integer keys, their signed
  /// magnitudes (-0.0 and +0.0 equal), the zeros' signs put back in input
  /// order. Needs no storage and cannot fail, so that a member may run it
  /// without its float guard.
  static void sort_short(T* data, std::size_t n, bool descending) {
    if constexpr (kReal) {
      using U = KeyBits<T>;
      constexpr U kSign = RadixKey<T>::kSign,
                  kInfinity = std::bit_cast<U>(std::numeric_limits<T>::infinity());
      constexpr U kLeastNormal = std::bit_cast<U>(std::numeric_limits<T>::min());
      bool special = false;  // a subnormal (magnitude - 1 wraps for zeros), an infinity or a NaN
      for (std::size_t i = 0; i < n; ++i) {
        const U magnitude = std::bit_cast<U>(data[i]) & ~kSign;
        special |= (U(magnitude - 1) < U(kLeastNormal - 1)) | (magnitude >= kInfinity);
      }
      if (!special)
        straight_insertion(data, n);
      else
        sort_short_as_keys(data, n);
    } else {
      straight_insertion(data, n);
    }
    if (descending) std::reverse(data, data + n);
  }

 private:
  /// sort_short's sort of reals as integer keys.
  static void sort_short_as_keys(T* data, std::size_t n) {
    if constexpr (kReal) {
      using U = KeyBits<T>;
      using S = std::make_signed_t<U>;
      constexpr U kSign = RadixKey<T>::kSign,
                  kInfinity = std::bit_cast<U>(std::numeric_limits<T>::infinity());
      S keys[kShortStretch];
      std::uint64_t sign_bits = 0;       // n < 64
      ZeroSigns zero_signs(&sign_bits);  // of the stretch's zeros, in input order
      std::size_t begin = 0;
      for (std::size_t i = 0; i <= n; ++i) {
        if (i < n) {
          const U bits = std::bit_cast<U>(data[i]), magnitude = bits & ~kSign;
          if (magnitude <= kInfinity) {
            keys[i] = (bits & kSign) ? -static_cast<S>(magnitude) : static_cast<S>(magnitude);
            if (magnitude == 0) zero_signs.record((bits & kSign) != 0);
            continue;
          }
        }
        // The stretch before a NaN (or the end), sorted by itself.
        straight_insertion(keys + begin, i - begin);
        for (std::size_t j = begin; j < i; ++j)
          data[j] = std::bit_cast<T>(keys[j] < 0 ? U(kSign | U(-keys[j])) : U(keys[j]));
        zero_signs.restore(data + begin, i - begin, is_zero_value<T>, signed_zero<T>);
        begin = i + 1, zero_signs = ZeroSigns(&sign_bits);
      }
    }
  }

  /// Sorts the stretch from begin to the next NaN (or the end), keeping its
  /// zeros in their input order of signs; returns where it ends.
  std::size_t sort_stretch_of_reals(T* data, std::size_t begin) {
    ZeroSigns zeros(zero_signs_.get());
    std::size_t end = begin;
    bool has_infinity = false;
    for (;; ++end) {
      end = find_special(data, end, n_);
      if (end == n_ || data[end] != data[end]) break;
      if (data[end] != 0)
        has_infinity = true;
      else
        zeros.record(std::signbit(data[end]));
    }
    T* first = data + begin;
    const std::size_t count = end - begin;
    sort_stretch(first, count, has_infinity);
    if (zeros.count() > 0) {
      // Sorted, the zeros stand together where the negatives end.
      T* zero = std::lower_bound(first, first + count, T(0));
      zeros.restore(zero, static_cast<std::size_t>(first + count - zero), is_zero_value<T>, signed_zero<T>);
    }
    return end;
  }

  /// Sorts keys[0..count) ascending, NaN-free; zeros of either sign may come
  /// out in any order. The vector sorts of this Highway release write +inf
  /// back as the largest finite value, so a stretch holding +inf is sorted as
  /// order-preserving unsigned keys, encoded and decoded in place.
  void sort_stretch(T* keys, std::size_t count, bool has_infinity = false) {
    if (count < kShortStretch) return straight_insertion(keys, count);
    if constexpr (kReal) {
      if (count >= kFewFrom && sort_few_values(keys, count, false)) return;
    }
    if (!has_infinity) return sort_unstable(vqsort(), keys, count);
    if constexpr (kReal) {
      using Key = RadixKey<T>;
      using U = typename Key::U;
      for (std::size_t i = 0; i < count; ++i) {
        const U key = Key::encode(keys[i]);
        std::memcpy(keys + i, &key, sizeof key);
      }
      sort_unstable(vqsort(), reinterpret_cast<U*>(keys), count);
      for (std::size_t i = 0; i < count; ++i) {
        U key;
        std::memcpy(&key, keys + i, sizeof key);
        keys[i] = Key::decode(key);
      }
    }
  }

  /// The reference method itself, on NaN-free keys: exact for zeros too.
  template <class K>
  static void straight_insertion(K* keys, std::size_t count) {
    for (std::size_t j = 1; j < count; ++j) {
      const K moving = keys[j];
      std::size_t i = j;
      for (; i > 0 && keys[i - 1] > moving; --i) keys[i] = keys[i - 1];
      keys[i] = moving;
    }
  }

  /// Narrow integer keys: count each value, then write the values out in
  /// order. The counters are indexed by RadixKey, so the lowest value counts first.
  void counting_sort(T* data, bool descending) {
    if (n_ >= kFewFrom && sort_few_values(data, n_, descending)) return;
    using Key = RadixKey<T>;
    std::uint32_t* counts = counts_.get();
    std::fill_n(counts, kCounters, 0u);
    for (std::size_t i = 0; i < n_; ++i) ++counts[Key::encode(data[i])];
    T* out = data;
    for (std::size_t k = 0; k < kCounters; ++k) {
      const std::size_t slot = descending ? kCounters - 1 - k : k;
      out = std::fill_n(out, counts[slot], Key::decode(static_cast<typename Key::U>(slot)));
    }
  }

  const hwy::Sorter* vqsort() const { return vqsort_ ? &*vqsort_ : nullptr; }

  std::size_t n_;
  std::optional<hwy::Sorter> vqsort_;
  std::unique_ptr<std::uint32_t[]> counts_;
  std::unique_ptr<std::uint64_t[]> zero_signs_;
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_VALUE_SORT_HPP_
