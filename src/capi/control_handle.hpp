// The life cycle every control's C handle shares: create (new or loaded), load, save, destroy.
#ifndef ORVALISX_SRC_CAPI_CONTROL_HANDLE_HPP_
#define ORVALISX_SRC_CAPI_CONTROL_HANDLE_HPP_

#include <orvalisx.h>

#include <memory>
#include <type_traits>

#include "capi/call.hpp"
#include "capi/container_handle.hpp"
#include "capi/handle.hpp"

namespace orvalisx::detail::capi {

/// What a control handle stands for: the control, and a share of its
/// container, declared first so that the container outlives the control.
template <class Class>
struct ControlBody {
  explicit ControlBody(std::shared_ptr<Container> host) : container(std::move(host)), control(*container) {}
  std::shared_ptr<Container> container;
  Class control;
};

/// The control a live handle of its own type stands for; anything else is
/// the invalid-call error (5).
template <class Handle>
auto& control_of(Handle* handle) {
  return body_of(handle).control;
}

/// The event that follows "created": a new instance, or a saved one loaded.
enum class FirstEvent { new_instance, load };

/// Created event, then the new-instance or the load event; *out stays NULL
/// when either fails.
template <class Handle>
std::int32_t create_handle(ox_container* container, Handle** out, FirstEvent first) {
  return c_call([&] {
    ref(out) = nullptr;
    auto body = std::make_unique<typename Handle::Body>(container_of(container));
    if (first == FirstEvent::load)
      body->control.ReadProperties();
    else
      body->control.InitNew();
    *out = new_handle<Handle>(std::move(body));
  });
}

/// Destroyed event. NULL is ignored; a destroyed handle or one of another
/// type is left alone, with the error recorded for ox_last_error_description.
template <class Handle>
void destroy_handle(Handle* handle) {
  (void)c_call([&] {
    if (handle != nullptr) delete_handle(handle);
  });
}

}  // namespace orvalisx::detail::capi

/// Defines the handle type ox_<prefix> of control Class and its life-cycle
/// entry points.
#define ORVALISX_CAPI_CONTROL(prefix, Class)                                                                \
  struct ox_##prefix final                                                                                  \
      : orvalisx::detail::capi::HandleShell<orvalisx::detail::capi::ControlBody<orvalisx::Class>> {         \
    static constexpr const char* kName = "ox_" #prefix;                                                     \
  };                                                                                                        \
  static_assert(std::is_standard_layout_v<ox_##prefix>, "the tag must come first");                         \
  extern "C" {                                                                                              \
  int32_t ox_##prefix##_create(ox_container* container, ox_##prefix** out) {                                \
    return orvalisx::detail::capi::create_handle(container, out,                                            \
                                                 orvalisx::detail::capi::FirstEvent::new_instance);         \
  }                                                                                                         \
  int32_t ox_##prefix##_create_loaded(ox_container* container, ox_##prefix** out) {                         \
    return orvalisx::detail::capi::create_handle(container, out, orvalisx::detail::capi::FirstEvent::load); \
  }                                                                                                         \
  int32_t ox_##prefix##_load(ox_##prefix* handle) {                                                         \
    return orvalisx::detail::capi::c_call(                                                                  \
        [&] { orvalisx::detail::capi::control_of(handle).ReadProperties(); });                              \
  }                                                                                                         \
  int32_t ox_##prefix##_save(ox_##prefix* handle) {                                                         \
    return orvalisx::detail::capi::c_call(                                                                  \
        [&] { orvalisx::detail::capi::control_of(handle).WriteProperties(); });                             \
  }                                                                                                         \
  void ox_##prefix##_destroy(ox_##prefix* handle) { orvalisx::detail::capi::destroy_handle(handle); }       \
  }

#endif  // ORVALISX_SRC_CAPI_CONTROL_HANDLE_HPP_
