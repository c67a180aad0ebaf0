// A Container whose services are the C host's callbacks.
#include "capi/callback_container.hpp"

#include <iostream>
#include <string>

#include "capi/host_call.hpp"
#include "capi/variant_conversion.hpp"

namespace orvalisx::detail::capi {

Variant CallbackContainer::ReadProperty(std::string_view name, const Variant& default_value) {
  if (callbacks_.read_property == nullptr) return default_value;
  std::string key(name);
  CVariant c_default(default_value);
  ox_variant value = *c_default.get();
  call_host([&] { callbacks_.read_property(callbacks_.ctx, key.c_str(), c_default.get(), &value); });
  return from_c(value);
}

void CallbackContainer::WriteProperty(std::string_view name, const Variant& value,
                                      const Variant& default_value) {
  if (callbacks_.write_property == nullptr) return;
  std::string key(name);
  CVariant c_value(value);
  CVariant c_default(default_value);
  call_host([&] { callbacks_.write_property(callbacks_.ctx, key.c_str(), c_value.get(), c_default.get()); });
}

void CallbackContainer::PropertyChanged(std::string_view name) {
  if (callbacks_.property_changed == nullptr) return;
  std::string key(name);
  call_host([&] { callbacks_.property_changed(callbacks_.ctx, key.c_str()); });
}

bool CallbackContainer::UserMode() const {
  if (callbacks_.user_mode == nullptr) return true;
  int run_mode = 1;
  call_host([&] { run_mode = callbacks_.user_mode(callbacks_.ctx); });
  return run_mode != 0;
}

void CallbackContainer::MessageBox(std::string_view text) {
  if (callbacks_.message_box == nullptr) {
    std::cerr << text << '\n';
    return;
  }
  std::string message(text);
  call_host([&] { callbacks_.message_box(callbacks_.ctx, message.c_str()); });
}

}  // namespace orvalisx::detail::capi
