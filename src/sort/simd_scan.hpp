// Vector scans over the keys, dispatched at run time to the best instruction set.
#ifndef ORVALISX_SRC_SORT_SIMD_SCAN_HPP_
#define ORVALISX_SRC_SORT_SIMD_SCAN_HPP_

#include <cstddef>
#include <cstdint>

namespace orvalisx::detail::sort {

/// Over the neighbours keys[i - 1], keys[i] for i in [start, end): whether a
/// pair is out of ascending order, whether one is out of non-increasing order
/// (a NaN is out of both), and whether a pair holds two zeros (reals only:
/// they may differ in sign, the only equal keys whose order shows).
struct PairFlags {
  bool not_ascending = false, not_non_increasing = false, zero_pair = false;
};

PairFlags scan_pairs(const double* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const float* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const std::int32_t* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const std::int16_t* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const std::int8_t* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const std::int64_t* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const std::uint64_t* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const std::uint32_t* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const std::uint16_t* keys, std::size_t start, std::size_t end);
PairFlags scan_pairs(const std::uint8_t* keys, std::size_t start, std::size_t end);

/// The first i in [begin, end) where keys[i] is a NaN, a zero or +inf; end if none.
std::size_t find_special(const double* keys, std::size_t begin, std::size_t end);
std::size_t find_special(const float* keys, std::size_t begin, std::size_t end);

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_SIMD_SCAN_HPP_
