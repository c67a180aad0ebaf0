// Order-preserving unsigned keys for the four element types.
#ifndef ORVALISX_SRC_SORT_RADIX_KEY_HPP_
#define ORVALISX_SRC_SORT_RADIX_KEY_HPP_

#include <bit>
#include <cstdint>
#include <type_traits>

namespace orvalisx::detail::sort {

/// The unsigned type as wide as T.
template <class T>
using KeyBits =
    std::conditional_t<sizeof(T) == 8, std::uint64_t,
                       std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                          std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;

/// A bijection from T's bit patterns to unsigned keys whose unsigned order is
/// the order of the values: for reals, negatives are complemented and the sign
/// bit of non-negatives is set; for integers, the sign bit is flipped. The
/// one place where it differs from the comparison of values is the pair
/// -0.0 < +0.0 (the values compare equal): encode_equal_zeros gives them one
/// key, and the value sorts put the zeros' signs back (zero_signs.hpp).
/// Unsigned integers are their own keys.
template <class T>
struct RadixKey {
  using U = KeyBits<T>;
  static constexpr int kSignShift = 8 * sizeof(T) - 1;
  static constexpr U kSign = U(1) << kSignShift;

  // The reals' cases are chosen by a mask made of the sign bit, not by a
  // branch: the signs of random keys would mispredict half the branches.
  static U encode(T value) {
    U bits = std::bit_cast<U>(value);
    if constexpr (std::is_floating_point_v<T>)
      return U(bits ^ (U(U(0) - U(bits >> kSignShift)) | kSign));  // negative: ~bits; else bits | kSign
    else if constexpr (std::is_signed_v<T>)
      return U(bits ^ kSign);
    else
      return bits;
  }
  static T decode(U key) {
    if constexpr (std::is_floating_point_v<T>)
      return std::bit_cast<T>(
          U(key ^ (U(U(0) - U(U(~key) >> kSignShift)) | kSign)));  // sign set: clear it; else ~key
    else if constexpr (std::is_signed_v<T>)
      return std::bit_cast<T>(U(key ^ kSign));
    else
      return key;
  }

  /// The key of value with -0.0 given +0.0's: keys then tie exactly where
  /// the values compare equal (NaNs aside), so that a stable sort by key, or
  /// one by key and then position, gives straight insertion's order.
  static U encode_equal_zeros(T value) {
    const U key = encode(value);
    if constexpr (std::is_floating_point_v<T>)
      return key == kNegativeZero ? kPositiveZero : key;
    else
      return key;
  }

  /// The encodings of -0.0 and +0.0 (reals only): adjacent keys.
  static constexpr U kNegativeZero = U(~kSign);
  static constexpr U kPositiveZero = kSign;
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_RADIX_KEY_HPP_
