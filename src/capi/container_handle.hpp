// The C handle of a container: the host's callbacks or a standalone container.
#ifndef ORVALISX_SRC_CAPI_CONTAINER_HANDLE_HPP_
#define ORVALISX_SRC_CAPI_CONTAINER_HANDLE_HPP_

#include <orvalisx.h>

#include <memory>

#include "orvalisx/container.hpp"

struct ox_container {
  std::unique_ptr<orvalisx::Container> owned;  // null for the thread's own container
  orvalisx::Container* services;
  orvalisx::StandaloneContainer* standalone;  // null for a container of callbacks
};

namespace orvalisx::detail::capi {

/// The container a control is created with: NULL is the thread's own.
Container& container_of(ox_container* handle);

}  // namespace orvalisx::detail::capi

#endif  // ORVALISX_SRC_CAPI_CONTAINER_HANDLE_HPP_
