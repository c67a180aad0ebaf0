// Calls into C host code: a number given to ox_raise becomes that run-time error.
#ifndef ORVALISX_SRC_CAPI_HOST_CALL_HPP_
#define ORVALISX_SRC_CAPI_HOST_CALL_HPP_

#include <orvalisx.h>

#include "capi/call_state.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail::capi {

/// Runs a call of host code, then raises what the host passed to ox_raise.
/// C frames cannot be unwound, so the error is thrown only once the host
/// code has returned. A raise pending from an enclosing host call is kept
/// aside meanwhile, so nested calls each see only their own.
template <class F>
void call_host(F&& call) {
  Long& pending = call_state().raised;
  Long outer = pending;
  pending = 0;
  call();
  Long raised = pending;
  pending = outer;
  if (raised != 0) raise_error(raised);
}

/// A C host function as a UserFunc; NULL is the empty UserFunc (the value 0).
inline UserFunc user_func(ox_host_function function, void* ctx) {
  if (function == nullptr) return {};
  return [function, ctx] { call_host([&] { function(ctx); }); };
}

}  // namespace orvalisx::detail::capi

#endif  // ORVALISX_SRC_CAPI_HOST_CALL_HPP_
