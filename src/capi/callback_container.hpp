// A Container whose services are the C host's callbacks.
#ifndef ORVALISX_SRC_CAPI_CALLBACK_CONTAINER_HPP_
#define ORVALISX_SRC_CAPI_CALLBACK_CONTAINER_HPP_

#include <orvalisx.h>

#include "orvalisx/container.hpp"

namespace orvalisx::detail::capi {

/// Forwards each service to its callback; a NULL one is served as
/// ox_container_callbacks says (orvalisx.h).
class CallbackContainer final : public Container {
 public:
  explicit CallbackContainer(const ox_container_callbacks& callbacks) : callbacks_(callbacks) {}

  Variant ReadProperty(std::string_view name, const Variant& default_value) override;
  void WriteProperty(std::string_view name, const Variant& value,
                     const Variant& default_value) override;
  void PropertyChanged(std::string_view name) override;
  bool UserMode() const override;
  void MessageBox(std::string_view text) override;

 private:
  ox_container_callbacks callbacks_;
};

}  // namespace orvalisx::detail::capi

#endif  // ORVALISX_SRC_CAPI_CALLBACK_CONTAINER_HPP_
