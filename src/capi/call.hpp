// How a C entry point runs: every exception becomes an error number and a description.
#ifndef ORVALISX_SRC_CAPI_CALL_HPP_
#define ORVALISX_SRC_CAPI_CALL_HPP_

#include <cstdint>
#include <exception>
#include <new>

#include "capi/call_state.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::detail::capi {

/// Records the description of a failure for ox_last_error_description.
inline void record_error(const char* description) noexcept {
  try {
    call_state().error = description;
  } catch (const std::bad_alloc&) {
    call_state().error.clear();
  }
}

/// Runs the body of a C entry point: returns 0, or the number of the error
/// that stopped it. Nothing thrown leaves through the C ABI.
template <class F>
std::int32_t c_call(F&& body) noexcept {
  call_state().error.clear();
  try {
    body();
    return 0;
  } catch (const RuntimeError& error) {
    record_error(error.what());
    return error.number();
  } catch (const std::bad_alloc&) {
    record_error(error_description(err::out_of_memory).data());
    return err::out_of_memory;
  } catch (const std::exception& error) {
    record_error(error.what());
    return err::internal_error;
  } catch (...) {
    record_error(error_description(err::internal_error).data());
    return err::internal_error;
  }
}

/// The object a C pointer names; NULL is the invalid-call error (5).
template <class T>
T& ref(T* pointer) {
  if (pointer == nullptr) raise_error(err::invalid_call, "a required pointer is NULL");
  return *pointer;
}

/// A C string argument; NULL is the invalid-call error (5).
inline const char* text_arg(const char* text) { return &ref(text); }

/// Stores a member's result where the caller asked for it (NULL: nowhere).
template <class T, class V>
void set_result(T* out, V value) {
  if (out != nullptr) *out = static_cast<T>(value);
}

}  // namespace orvalisx::detail::capi

#endif  // ORVALISX_SRC_CAPI_CALL_HPP_
