// Stable radix sort of records by unsigned key: MSD passes, finished in cache by LSD or insertion.
#ifndef ORVALISX_SRC_SORT_RADIX_SORT_HPP_
#define ORVALISX_SRC_SORT_RADIX_SORT_HPP_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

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

/// Below this many records a stretch is sorted by insertion.
inline constexpr std::size_t kInsertionLimit = 48;
/// Above this many records a pass uses wide digits (the buckets stay many).
inline constexpr std::size_t kCacheLimit = std::size_t{1} << 14;

/// Stable insertion sort by key.
template <class Rec>
void insertion_sort(Rec* a, std::size_t n) {
  for (std::size_t j = 1; j < n; ++j) {
    Rec moving = a[j];
    std::size_t i = j;
    for (; i > 0 && key_of(a[i - 1]) > key_of(moving); --i) a[i] = a[i - 1];
    a[i] = moving;
  }
}

/// Moves each record of in[0..n) to out[next[digit]++], digit being the key's
/// bits at shift under mask. The restrict qualifiers let the counters stay
/// apart from the records (both may be 32-bit integers).
template <class Rec>
void scatter(const Rec* __restrict in, Rec* __restrict out, std::size_t n, int shift, std::uint32_t mask,
             std::uint32_t* __restrict next) {
  for (std::size_t i = 0; i < n; ++i) out[next[(key_of(in[i]) >> shift) & mask]++] = in[i];
}

/// Sorts a[0..n) by the low `bits` bits of the keys (the higher bits are
/// equal) with LSD passes of `digit` bits; b is scratch. Returns where the
/// records are.
template <int kDigit, class Rec>
Rec* lsd_sort(Rec* a, Rec* b, std::size_t n, int bits) {
  constexpr std::size_t kBuckets = std::size_t{1} << kDigit;
  constexpr std::uint32_t kMask = kBuckets - 1;
  constexpr int kMaxPasses = (64 + kDigit - 1) / kDigit;
  const int passes = (bits + kDigit - 1) / kDigit;
  std::array<std::array<std::uint32_t, kBuckets>, kMaxPasses> counts;
  for (int p = 0; p < passes; ++p) counts[p].fill(0);
  for (std::size_t i = 0; i < n; ++i) {
    auto key = key_of(a[i]);
    for (int p = 0; p < passes; ++p) ++counts[p][(key >> (kDigit * p)) & kMask];
  }
  for (int p = 0; p < passes; ++p) {
    std::uint32_t* count = counts[p].data();
    if (count[(key_of(a[0]) >> (kDigit * p)) & kMask] == n) continue;  // every key has this digit
    std::uint32_t sum = 0;
    for (std::size_t d = 0; d < kBuckets; ++d) sum += std::exchange(count[d], sum);
    scatter(a, b, n, kDigit * p, kMask, count);
    std::swap(a, b);
  }
  return a;
}

/// Whether LSD passes over all remaining bits cost less than one more MSD
/// pass followed by work on its (then 256 times smaller) buckets.
inline bool prefer_lsd(std::size_t n, int bits) {
  const std::size_t passes = static_cast<std::size_t>(bits + 10) / 11;
  const std::size_t bucket = n / 256;
  const std::size_t per_record_after = bucket < kInsertionLimit ? bucket / 4 + 1 : 4;
  return passes * (n + 2048) <= (n + 256) + n * per_record_after;
}

/// Sorts a[0..n) stably by the low `bits` bits of the keys (the higher bits
/// are equal); b is scratch of n records. Extra memory: none beyond b and
/// counters on the stack. Each pass distributes the records
/// by their next most significant digit (11 bits while the records exceed
/// the cache, 8 bits after) and sorts each bucket the same way; buckets in
/// cache are finished by LSD passes or insertion, whichever costs less. Returns where the sorted records are.
template <class Rec>
Rec* radix_sort(Rec* a, Rec* b, std::size_t n, int bits) {
  if (n < kInsertionLimit) {
    insertion_sort(a, n);
    return a;
  }
  // Only the bits in which the keys differ need passes: a bucket of equal
  // keys is done here, and digits that every key shares are skipped.
  const auto first_key = key_of(a[0]);
  decltype(key_of(*a)) differ = 0;
  for (std::size_t i = 1; i < n; ++i) differ |= key_of(a[i]) ^ first_key;
  bits = std::min(bits, static_cast<int>(std::bit_width(differ)));
  if (bits == 0) return a;
  constexpr int kWideDigit = 11, kNarrowDigit = 8;
  // LSD passes over all the bits where they cost less: in cache by the cost
  // model, out of cache whenever three passes cover them (32-bit and 16-bit
  // keys), where MSD buckets would be too small for their counters.
  if (n <= kCacheLimit ? prefer_lsd(n, bits) : bits <= 3 * kWideDigit) return lsd_sort<kWideDigit>(a, b, n, bits);
  const int digit = std::min(n > kCacheLimit ? kWideDigit : kNarrowDigit, bits);
  const int shift = bits - digit;
  const auto mask = (std::uint32_t{1} << digit) - 1;
  std::array<std::uint32_t, std::size_t{1} << kWideDigit> offset;
  std::fill_n(offset.begin(), mask + 1, 0u);
  for (std::size_t i = 0; i < n; ++i) ++offset[(key_of(a[i]) >> shift) & mask];
  std::uint32_t sum = 0;
  for (std::uint32_t d = 0; d <= mask; ++d) sum += std::exchange(offset[d], sum);
  scatter(a, b, n, shift, mask, offset.data());
  // Each bucket is now in b, and ends where offset points; finish it there
  // (its scratch is the same span of a).
  std::size_t first = 0;
  for (std::uint32_t d = 0; d <= mask; first = offset[d++]) {
    std::size_t count = offset[d] - first;
    if (count < 2) continue;
    Rec* sorted = radix_sort(b + first, a + first, count, shift);
    if (sorted != b + first) std::memcpy(static_cast<void*>(b + first), sorted, count * sizeof(Rec));
  }
  return b;
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_RADIX_SORT_HPP_
