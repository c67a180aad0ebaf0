// Narrowing of whole numbers to a smaller type of the boundary, overflow-checked.
#ifndef ORVALISX_SRC_FRAME_NARROWED_HPP_
#define ORVALISX_SRC_FRAME_NARROWED_HPP_

#include <limits>

#include "orvalisx/error.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// value as a T (an Integer for a Kestrum status the member returns narrowed);
/// the overflow error (6) where it does not fit.
template <class T>
T narrowed(Long value) {
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
    raise_error(err::overflow);
  return static_cast<T>(value);
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_NARROWED_HPP_
