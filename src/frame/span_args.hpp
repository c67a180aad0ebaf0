// Checks of the std::span overloads: each span holds every element its member reaches.
#ifndef ORVALISX_SRC_FRAME_SPAN_ARGS_HPP_
#define ORVALISX_SRC_FRAME_SPAN_ARGS_HPP_

#include <cstdint>
#include <span>

#include "frame/thread_state.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::detail {

/// Raises the subscript error (9) when a span of size elements holds fewer
/// than needed (a needed count of 0 or less asks for nothing).
inline void require_elements(std::size_t size, std::int64_t needed) {
  if (needed > 0 && size < static_cast<std::uint64_t>(needed)) raise_error(err::subscript);
}

/// The first element of a span, or a stand-in when it is empty (the member
/// then reaches no element, but its first-element form wants a reference).
template <class T>
T& first_of(std::span<T> data, T& stand_in) {
  return data.empty() ? stand_in : data.front();
}

/// The first element of a read-only span of reals, or a zero stand-in when it is empty.
inline const Double& first_of(std::span<const Double> data) {
  static constexpr Double stand_in = 0.0;
  return first_of(data, stand_in);
}

/// Elements that a rows x cols two-dimensional view reaches under the
/// thread's layout: the block row-major, or cols columns of rows + 1
/// elements column-major (the spare element after the last column aside).
inline std::int64_t table_elements(Long rows, Long cols) {
  if (rows <= 0 || cols <= 0) return 0;
  if (thread_state().is_c_code == True) return std::int64_t{rows} * cols;
  return (std::int64_t{rows} + 1) * (cols - 1) + rows;
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_SPAN_ARGS_HPP_
