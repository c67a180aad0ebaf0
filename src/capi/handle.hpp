// C handles: a type tag checked at every entry, poisoned on destroy, shells kept for reuse.
#ifndef ORVALISX_SRC_CAPI_HANDLE_HPP_
#define ORVALISX_SRC_CAPI_HANDLE_HPP_

#include <cstring>
#include <deque>
#include <memory>
#include <new>

#include "orvalisx/error.hpp"

namespace orvalisx::detail::capi {

/// What a C handle points to: its type's tag, then what it stands for. The
/// tag is the first member of a standard-layout shell, so the first bytes of
/// any handle are its tag whatever type the caller claims for it.
template <class B>
struct HandleShell {
  using Body = B;
  const void* tag;
  Body* body;
};

/// A distinct address per handle type serves as its tag.
template <class Handle>
inline constexpr char kTagAnchor = 0;
inline constexpr char kDestroyedAnchor = 0;
inline constexpr char kThreadEndedAnchor = 0;

template <class Handle>
const void* live_tag() {
  return &kTagAnchor<Handle>;
}
inline const void* destroyed_tag() { return &kDestroyedAnchor; }
/// The tag of a handle that belonged to a thread which has ended.
inline const void* thread_ended_tag() { return &kThreadEndedAnchor; }

/// The shells of destroyed handles of one type on this thread. A shell is
/// never given back to the allocator while the thread lives, so a destroyed
/// handle keeps reading as destroyed until a later create of its type reuses
/// its shell; the oldest shell is reused first, which keeps that as late as
/// possible. The pools hold no more shells than were once alive at a time.
template <class Handle>
class ShellPool {
 public:
  ShellPool() = default;
  ShellPool(const ShellPool&) = delete;
  ShellPool& operator=(const ShellPool&) = delete;
  ~ShellPool() {
    for (Handle* shell : free_) delete shell;
  }

  static ShellPool& for_thread() {
    thread_local ShellPool pool;
    return pool;
  }

  /// A shell holding body, with its type's tag.
  Handle* take(typename Handle::Body* body) {
    Handle* shell;
    if (free_.empty()) {
      shell = new Handle{};
    } else {
      shell = free_.front();
      free_.pop_front();
    }
    shell->tag = live_tag<Handle>();
    shell->body = body;
    return shell;
  }

  /// Keeps a destroyed handle's shell for reuse; one that cannot be kept
  /// (memory exhausted) stays allocated, poisoned.
  void keep(Handle* shell) noexcept {
    try {
      free_.push_back(shell);
    } catch (const std::bad_alloc&) {
    }
  }

 private:
  std::deque<Handle*> free_;
};

/// Raises the invalid-call error (5) for a handle that is NULL, destroyed,
/// left by a thread that has ended (tag) or of another type than the one named.
[[noreturn, gnu::cold]] void refuse_handle(const void* handle, const void* tag, const char* name);

/// What a live handle of type Handle stands for; anything else is refused.
template <class Handle>
typename Handle::Body& body_of(Handle* handle) {
  const void* tag = nullptr;
  if (handle != nullptr) std::memcpy(&tag, static_cast<const void*>(handle), sizeof tag);
  if (tag != live_tag<Handle>()) [[unlikely]]
    refuse_handle(handle, tag, Handle::kName);
  return *handle->body;
}

/// A new handle for body.
template <class Handle>
Handle* new_handle(std::unique_ptr<typename Handle::Body> body) {
  Handle* handle = ShellPool<Handle>::for_thread().take(body.get());
  body.release();
  return handle;
}

/// Destroys a live handle: its shell is poisoned first (so a call made from
/// inside the destruction sees it destroyed), then its body is deleted.
template <class Handle>
void delete_handle(Handle* handle) {
  typename Handle::Body* body = &body_of(handle);
  handle->tag = destroyed_tag();
  handle->body = nullptr;
  delete body;
  ShellPool<Handle>::for_thread().keep(handle);
}

}  // namespace orvalisx::detail::capi

#endif  // ORVALISX_SRC_CAPI_HANDLE_HPP_
