// Sorts of plain arrays in more key types than SortX's four, in the order the SortX vector sorts give.
#ifndef ORVALISX_SORT_VALUES_HPP_
#define ORVALISX_SORT_VALUES_HPP_

#include <cstdint>
#include <span>

#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

///@{
/// Sorts each run of `length` consecutive values of `values` in place, as
/// the SortX vector sorts do: stably, NaNs keeping their places and the
/// stretches between them sorted each by itself, -0.0 and +0.0 equal; with
/// `descending`, the ascending result reversed (so equal keys, and NaNs,
/// move with the reversal). Runs of 2^18 values or more use the worker pool
/// when the calling thread allows more than one thread, with the same
/// result. Raises the subscript error (9) when `length` is not positive for
/// non-empty values or does not divide their count, and error 7 when memory
/// is short; either way before any value is read or written.
ORVALISX_API void sort_values(std::span<double> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<float> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<std::int64_t> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<std::int32_t> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<std::int16_t> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<std::int8_t> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<std::uint64_t> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<std::uint32_t> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<std::uint16_t> values, Long length, bool descending);
ORVALISX_API void sort_values(std::span<std::uint8_t> values, Long length, bool descending);
///@}

/// The same for IEEE half-precision numbers given as their bit patterns
/// (numpy's float16): ordered by value as the reals above, each number's
/// bits kept exactly (a NaN's payload too).
ORVALISX_API void sort_binary16_values(std::span<std::uint16_t> bits, Long length, bool descending);

}  // namespace orvalisx

#endif  // ORVALISX_SORT_VALUES_HPP_
