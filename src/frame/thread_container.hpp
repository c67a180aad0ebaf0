// The standalone container of each thread, shared with the controls made in it.
#ifndef ORVALISX_SRC_FRAME_THREAD_CONTAINER_HPP_
#define ORVALISX_SRC_FRAME_THREAD_CONTAINER_HPP_

#include <memory>

#include "orvalisx/container.hpp"

namespace orvalisx::detail {

/// The calling thread's standalone container (made at its first use). The
/// thread holds one share and every control made in it another, so it lives
/// until the thread has ended and the last of those controls is destroyed.
const std::shared_ptr<StandaloneContainer>& thread_container();

/// A share of container when it is a thread's own, else empty.
std::shared_ptr<Container> share_if_thread_container(Container& container);

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_THREAD_CONTAINER_HPP_
