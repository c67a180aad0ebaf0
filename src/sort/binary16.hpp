// IEEE half-precision bit patterns to and from single precision, exactly and by integer operations only.
#ifndef ORVALISX_SRC_SORT_BINARY16_HPP_
#define ORVALISX_SRC_SORT_BINARY16_HPP_

#include <bit>
#include <cstdint>

namespace orvalisx::detail::sort {

/// The single-precision number of the same value as the half-precision bits
/// (every half is a single); a NaN keeps its sign, payload and quiet bit.
/// No float operation runs, so no flag is raised and no mode applies.
inline float single_of_binary16(std::uint16_t half) {
  const std::uint32_t sign = std::uint32_t{half & 0x8000u} << 16;
  const std::uint32_t exponent = (half >> 10) & 0x1Fu, fraction = half & 0x3FFu;
  std::uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (fraction << 13);  // infinity or NaN
  } else if (exponent != 0) {
    bits = sign | ((exponent + 112) << 23) | (fraction << 13);
  } else if (fraction == 0) {
    bits = sign;
  } else {
    // A subnormal half, fraction x 2^-24: normal in single precision.
    const int top = std::bit_width(fraction) - 1;  // 0..9
    bits = sign | (static_cast<std::uint32_t>(top + 103) << 23) | ((fraction << (23 - top)) & 0x7FFFFFu);
  }
  return std::bit_cast<float>(bits);
}

/// The half-precision bits of a single that single_of_binary16 gave.
inline std::uint16_t binary16_of_single(float single) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(single);
  const std::uint32_t sign = (bits >> 16) & 0x8000u, exponent = (bits >> 23) & 0xFFu,
                      fraction = bits & 0x7FFFFFu;
  std::uint32_t half;
  if (exponent == 0xFF)
    half = sign | 0x7C00u | (fraction >> 13);
  else if (exponent >= 113)
    half = sign | ((exponent - 112) << 10) | (fraction >> 13);
  else if (exponent >= 103)
    half = sign | ((fraction | 0x800000u) >> (126 - exponent));  // a subnormal half
  else
    half = sign;  // a zero
  return static_cast<std::uint16_t>(half);
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_BINARY16_HPP_
