// The life cycle every control's C handle shares: create, load, save, destroy.
#ifndef ORVALISX_SRC_CAPI_CONTROL_HANDLE_HPP_
#define ORVALISX_SRC_CAPI_CONTROL_HANDLE_HPP_

#include <orvalisx.h>

#include <memory>

#include "capi/call.hpp"
#include "capi/container_handle.hpp"

namespace orvalisx::detail::capi {

/// Created and new-instance events; *out stays NULL when either fails.
template <class Handle>
std::int32_t create_handle(ox_container* container, Handle** out) {
  return c_call([&] {
    ref(out) = nullptr;
    auto handle = std::make_unique<Handle>(container_of(container));
    handle->InitNew();
    *out = handle.release();
  });
}

/// Load event.
template <class Handle>
std::int32_t load_handle(Handle* handle) {
  return c_call([&] { ref(handle).ReadProperties(); });
}

/// Save event.
template <class Handle>
std::int32_t save_handle(Handle* handle) {
  return c_call([&] { ref(handle).WriteProperties(); });
}

}  // namespace orvalisx::detail::capi

/// Defines the handle type ox_<prefix> of control Class (the C++ class
/// itself, under the C name) and its four life-cycle entry points.
#define ORVALISX_CAPI_CONTROL(prefix, Class)                                                           \
  struct ox_##prefix final : orvalisx::Class {                                                        \
    using orvalisx::Class::Class;                                                                     \
  };                                                                                                  \
  extern "C" {                                                                                        \
  int32_t ox_##prefix##_create(ox_container* container, ox_##prefix** out) {                          \
    return orvalisx::detail::capi::create_handle(container, out);                                     \
  }                                                                                                   \
  int32_t ox_##prefix##_load(ox_##prefix* handle) { return orvalisx::detail::capi::load_handle(handle); } \
  int32_t ox_##prefix##_save(ox_##prefix* handle) { return orvalisx::detail::capi::save_handle(handle); } \
  void ox_##prefix##_destroy(ox_##prefix* handle) { delete handle; }                                  \
  }

#endif  // ORVALISX_SRC_CAPI_CONTROL_HANDLE_HPP_
