// The C handle of a container: the host's callbacks or a standalone container.
#ifndef ORVALISX_SRC_CAPI_CONTAINER_HANDLE_HPP_
#define ORVALISX_SRC_CAPI_CONTAINER_HANDLE_HPP_

#include <orvalisx.h>

#include <memory>
#include <type_traits>

#include "capi/handle.hpp"
#include "orvalisx/container.hpp"

namespace orvalisx::detail::capi {

/// What a container handle stands for. The services are shared with every
/// control made in the container, so that they live until the last of those
/// is destroyed, also when the host destroys the container handle first.
struct ContainerBody {
  std::shared_ptr<Container> services;
  StandaloneContainer* standalone;  // null for a container of callbacks
  bool thread_own = false;          // ox_thread_container()'s, which no host destroys
};

}  // namespace orvalisx::detail::capi

struct ox_container final : orvalisx::detail::capi::HandleShell<orvalisx::detail::capi::ContainerBody> {
  static constexpr const char* kName = "ox_container";
};
static_assert(std::is_standard_layout_v<ox_container>, "the tag must come first");

namespace orvalisx::detail::capi {

/// The services a control is created with (NULL: the thread's own container).
std::shared_ptr<Container> container_of(ox_container* handle);

}  // namespace orvalisx::detail::capi

#endif  // ORVALISX_SRC_CAPI_CONTAINER_HANDLE_HPP_
