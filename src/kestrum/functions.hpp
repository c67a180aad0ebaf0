// Typed calls of the Kestrum functions through the binding.
#ifndef ORVALISX_SRC_KESTRUM_FUNCTIONS_HPP_
#define ORVALISX_SRC_KESTRUM_FUNCTIONS_HPP_

#include <kestrum.h>

#include "frame/float_check.hpp"
#include "kestrum/binding.hpp"

namespace orvalisx::detail::kestrum {

/// Calls Kestrum's function with the member's float flags kept aside, so
/// that flags the library raises do not count against the member.
template <class Fn, class... Args>
auto call(Entry<Fn>& entry, Args... args) {
  Fn* function = entry.get();
  ForeignFpScope scope;
  return function(args...);
}

inline int32_t realft(double* data, int32_t count, int32_t direction) {
  static Entry<decltype(::realft)> entry("realft");
  return call(entry, data, count, direction);
}

inline int32_t matrix_invert(double* a, int32_t order) {
  static Entry<decltype(::matrix_invert)> entry("matrix_invert");
  return call(entry, a, order);
}

}  // namespace orvalisx::detail::kestrum

#endif  // ORVALISX_SRC_KESTRUM_FUNCTIONS_HPP_
