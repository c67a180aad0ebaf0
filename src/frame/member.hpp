// How a member runs: the float guard, exhausted memory as error 7, and traps.
#ifndef ORVALISX_SRC_FRAME_MEMBER_HPP_
#define ORVALISX_SRC_FRAME_MEMBER_HPP_

#include <new>
#include <utility>

#include "frame/float_check.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::detail {

/// Runs a member body whose errors reach the caller.
template <class F>
decltype(auto) run_member(F&& body) {
  FpGuard guard;
  try {
    return std::forward<F>(body)();
  } catch (const std::bad_alloc&) {
    raise_error(err::out_of_memory);
  }
}

/// Runs a member body under an error trap: any run-time error (exhausted
/// memory included) ends it with neutral. Other exceptions pass through.
template <class R, class F>
R run_trapped(R neutral, F&& body) {
  FpGuard guard;
  try {
    return std::forward<F>(body)();
  } catch (const RuntimeError&) {
    return neutral;
  } catch (const std::bad_alloc&) {
    return neutral;
  }
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_MEMBER_HPP_
