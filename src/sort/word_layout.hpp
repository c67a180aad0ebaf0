// The words the sample sort and the index sort sort: NaN stretch, order-preserving key and position in one
// word.
#ifndef ORVALISX_SRC_SORT_WORD_LAYOUT_HPP_
#define ORVALISX_SRC_SORT_WORD_LAYOUT_HPP_

#include <hwy/base.h>
#include <hwy/contrib/sort/vqsort.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sort/radix_key.hpp"
#include "sort/unstable_sort.hpp"

namespace orvalisx::detail::sort {

/// The narrowest unsigned word vqsort sorts that holds bits bits.
template <int kBits>
using WordOf =
    std::conditional_t<kBits <= 16, std::uint16_t,
                       std::conditional_t<kBits <= 32, std::uint32_t,
                                          std::conditional_t<kBits <= 64, std::uint64_t, hwy::uint128_t>>>;

/// Words for keys of type T, from the most significant bits down: the key's
/// NaN stretch (32 bits, kWithStretch), its RadixKey (-0.0 below +0.0), and
/// its input position (32 bits, kWithPosition). With positions every word is
/// distinct and the zeros' keys are made equal (+0.0), so that the words'
/// order is the stable order of the values; without, words of equal keys are
/// identical but for the sign of a zero, and canonical() makes those equal.
template <class T, bool kStretch, bool kPosition>
struct WordLayout {
  using Value = T;
  using Key = RadixKey<T>;
  using U = typename Key::U;
  using Wide = unsigned __int128;
  static constexpr bool kWithStretch = kStretch;
  static constexpr int kPositionBits = kPosition ? 32 : 0;
  static constexpr int kKeyBits = 8 * sizeof(U);
  using Word = WordOf<(kStretch ? 32 : 0) + kKeyBits + kPositionBits>;
  static constexpr bool kSignedZeros = std::is_floating_point_v<T> && !kPosition;

  static Wide wide(Word w) {
    if constexpr (std::is_same_v<Word, hwy::uint128_t>)
      return (Wide{w.hi} << 64) | w.lo;
    else
      return w;
  }
  static Word word(Wide v) {
    if constexpr (std::is_same_v<Word, hwy::uint128_t>) {
      Word w;
      w.lo = static_cast<std::uint64_t>(v);
      w.hi = static_cast<std::uint64_t>(v >> 64);
      return w;
    } else {
      return static_cast<Word>(v);
    }
  }

  /// The word of value at position in its stretch.
  static Word make(std::uint32_t stretch, T value, std::uint32_t position) {
    const U key = kPosition ? Key::encode_equal_zeros(value) : Key::encode(value);
    Wide v = (Wide{stretch} << kKeyBits) | key;
    return word((v << kPositionBits) | (kPosition ? position : 0));
  }
  static U key_of(Word w) { return static_cast<U>(wide(w) >> kPositionBits); }
  static T value_of(Word w) { return Key::decode(key_of(w)); }
  static std::uint32_t position_of(Word w) { return static_cast<std::uint32_t>(wide(w)); }

  static bool less(const Word& a, const Word& b) { return wide(a) < wide(b); }
  static constexpr Word largest() { return word(~Wide{0}); }

  /// Whether the word holds a zero of either sign (words without positions).
  static bool is_zero(Word w) {
    if constexpr (kSignedZeros)
      return key_of(w) == Key::kNegativeZero || key_of(w) == Key::kPositiveZero;
    else
      return false;
  }
  static bool negative_zero(Word w) { return key_of(w) == Key::kNegativeZero; }
  /// The zero word w with the given sign.
  static Word with_zero_sign(Word w, bool negative) {
    const Wide high = wide(w) >> kKeyBits << kKeyBits;
    return word(high | (negative ? Key::kNegativeZero : Key::kPositiveZero));
  }
  /// The word splitters compare: -0.0 as +0.0.
  static Word canonical(Word w) {
    if constexpr (kSignedZeros)
      return key_of(w) == Key::kNegativeZero ? with_zero_sign(w, false) : w;
    else
      return w;
  }

  /// Sorts words[0..n) by sort_unstable (sorter: its vqsort).
  static void sort(const hwy::Sorter& sorter, Word* words, std::size_t n) {
    sort_unstable(&sorter, words, n);
  }
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_WORD_LAYOUT_HPP_
