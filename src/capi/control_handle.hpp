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

#endif  // ORVALISX_SRC_CAPI_CONTROL_HANDLE_HPP_
