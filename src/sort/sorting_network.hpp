// Sorting networks in vector registers (vqsort's base case), dispatched at run time.
#ifndef ORVALISX_SRC_SORT_SORTING_NETWORK_HPP_
#define ORVALISX_SRC_SORT_SORTING_NETWORK_HPP_

#include <cstddef>
#include <cstdint>

namespace orvalisx::detail::sort {

/// Sorts keys[0..n) ascending, not stably, when n is small enough for the
/// sorting network of the running instruction set (16 vectors of keys: 128
/// Doubles or 256 Singles with AVX-512, half that with AVX2), and returns
/// whether it did. No memory beyond a few KiB of stack. The reals must hold no
/// NaN and no +inf (the network pads with the largest finite value, so a
/// +inf would trade places with a pad); zeros come out in any order of signs.
bool sort_by_network(double* keys, std::size_t n);
bool sort_by_network(float* keys, std::size_t n);
bool sort_by_network(std::int32_t* keys, std::size_t n);
bool sort_by_network(std::int16_t* keys, std::size_t n);
bool sort_by_network(std::int64_t* keys, std::size_t n);
bool sort_by_network(std::uint64_t* keys, std::size_t n);
bool sort_by_network(std::uint32_t* keys, std::size_t n);
bool sort_by_network(std::uint16_t* keys, std::size_t n);

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_SORTING_NETWORK_HPP_
