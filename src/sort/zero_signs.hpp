// The signs of a stretch's zeros in input order, given back to its zeros once the stretch is sorted.
//
// Straight insertion never moves -0.0 past +0.0 (they compare equal), so in
// its result the zeros of a stretch keep their input order of signs. Faster
// sorts leave them in any order (vector compares, the few-values count) or
// -0.0 first (order-preserving keys), so the value sorts record the signs as
// they meet the zeros in input order and write them back over the sorted
// zeros. The index sorts need none of this: their keys give both zeros one
// key (RadixKey::encode_equal_zeros) and the position decides.
#ifndef ORVALISX_SRC_SORT_ZERO_SIGNS_HPP_
#define ORVALISX_SRC_SORT_ZERO_SIGNS_HPP_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "sort/radix_key.hpp"

namespace orvalisx::detail::sort {

/// The signs of zeros in the order they are recorded, one bit each in
/// caller-held words (at least one bit per zero recorded; nothing else is
/// touched).
class ZeroSigns {
 public:
  explicit ZeroSigns(std::uint64_t* bits) : bits_(bits) {}

  /// The next zero's sign.
  void record(bool negative) {
    std::uint64_t& word = bits_[count_ / 64];
    const std::uint64_t bit = std::uint64_t{1} << (count_ % 64);
    word = negative ? (word | bit) : (word & ~bit);
    ++count_;
  }
  std::size_t count() const { return count_; }
  bool negative(std::size_t k) const { return (bits_[k / 64] >> (k % 64)) & 1; }

  /// Gives the zeros among items[0..n) (is_zero(item)), in order, the
  /// recorded signs in order: item := with_sign(item, negative). Stops at
  /// the last recorded zero, so a range whose zeros stand together may
  /// start at the first of them.
  template <class Item, class IsZero, class WithSign>
  void restore(Item* items, std::size_t n, IsZero is_zero, WithSign with_sign) const {
    for (std::size_t i = 0, z = 0; z < count_ && i < n; ++i)
      if (is_zero(items[i])) items[i] = with_sign(items[i], negative(z++));
  }

 private:
  std::uint64_t* bits_;
  std::size_t count_ = 0;
};

/// ZeroSigns::restore's is_zero and with_sign for real values. The test
/// reads the bits, so that a subnormal is no zero under the host's
/// denormals-are-zero mode.
template <class T>
bool is_zero_value(T value) {
  return (std::bit_cast<KeyBits<T>>(value) & ~RadixKey<T>::kSign) == 0;
}
template <class T>
T signed_zero(T, bool negative) {
  return negative ? T(-0.0) : T(0.0);
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_ZERO_SIGNS_HPP_
