// The binding to libkestrum: finds and opens it at the first call, resolves each function once.
#ifndef ORVALISX_SRC_KESTRUM_BINDING_BINDING_HPP_
#define ORVALISX_SRC_KESTRUM_BINDING_BINDING_HPP_

#include <atomic>

namespace orvalisx::detail::kestrum {

/// The file the binding opens: libkestrum's SONAME (libkestrum.so.1), given by the build.
inline constexpr const char* kLibraryFile = ORVALISX_KESTRUM_SONAME;

/// The address of Kestrum's function name, opening the library when it is
/// not open yet: the file named by ORVALISX_KESTRUM when that is set (it
/// must be an absolute path; nothing is looked up from the current directory), else
/// that file beside liborvalisx, else the loader's search. Raises error
/// 53 naming the library when it cannot be opened (the next call tries
/// again) and error 453 naming the function when the library lacks it.
void* resolve(const char* name);

/// As resolve, but nullptr when the library lacks the function (53 still
/// raised when the library cannot be opened).
void* resolve_if_present(const char* name);

/// One Kestrum function, resolved at its first use; a failed resolution is
/// tried again at the next.
template <class Fn>
class Entry {
 public:
  explicit constexpr Entry(const char* name) : name_(name) {}

  /// The function; raises 53 or 453 when it cannot be had.
  Fn* get() {
    void* address = address_.load(std::memory_order_acquire);
    if (address == nullptr) {
      address = resolve(name_);
      address_.store(address, std::memory_order_release);
    }
    return reinterpret_cast<Fn*>(address);
  }

  /// The function, or nullptr when the open library lacks it: a library
  /// once opened stays open, so the answer is kept (53 when it cannot be opened).
  Fn* find() {
    void* address = address_.load(std::memory_order_acquire);
    if (address == nullptr) {
      address = resolve_if_present(name_);
      address_.store(address == nullptr ? absent() : address, std::memory_order_release);
    }
    return address == absent() ? nullptr : reinterpret_cast<Fn*>(address);
  }

 private:
  /// Marks a function found missing: the address of this entry, never a function's.
  void* absent() { return this; }

  const char* name_;
  std::atomic<void*> address_{nullptr};
};

}  // namespace orvalisx::detail::kestrum

#endif  // ORVALISX_SRC_KESTRUM_BINDING_BINDING_HPP_
