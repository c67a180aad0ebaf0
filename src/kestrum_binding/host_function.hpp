// A host function as a kestrum_function: exceptions are kept on our side of the C ABI.
#ifndef ORVALISX_SRC_KESTRUM_BINDING_HOST_FUNCTION_HPP_
#define ORVALISX_SRC_KESTRUM_BINDING_HOST_FUNCTION_HPP_

#include <kestrum.h>

#include <exception>

#include "orvalisx/types.hpp"

namespace orvalisx::detail::kestrum {

/// Passes a UserFunc to Kestrum. When the function throws, the exception is
/// kept, Kestrum is told to stop (non-zero return), and rethrow() raises it
/// again once Kestrum has returned.
class HostFunction {
 public:
  explicit HostFunction(const UserFunc& function)
      : function_(&function), abi_{&HostFunction::trampoline, this} {}
  HostFunction(const HostFunction&) = delete;
  HostFunction& operator=(const HostFunction&) = delete;

  const kestrum_function* abi() const { return &abi_; }
  /// Whether the host function threw during the last Kestrum call.
  bool failed() const { return static_cast<bool>(error_); }
  /// Rethrows what the host function threw, if it threw.
  void rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static int32_t trampoline(void* context) {
    auto* self = static_cast<HostFunction*>(context);
    try {
      (*self->function_)();
      return 0;
    } catch (...) {
      self->error_ = std::current_exception();
      return 1;
    }
  }

  const UserFunc* function_;
  kestrum_function abi_;
  std::exception_ptr error_;
};

}  // namespace orvalisx::detail::kestrum

#endif  // ORVALISX_SRC_KESTRUM_BINDING_HOST_FUNCTION_HPP_
