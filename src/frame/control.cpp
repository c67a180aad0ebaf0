// Control: the life-cycle defaults and the persisted-property helpers.
#include "orvalisx/control.hpp"

#include "frame/thread_container.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx {

namespace {
const Variant kZeroDefault = Variant::from_integer(0);
}

Control::Control(std::string_view class_name, Container& container)
    : info_(find_class(class_name)),
      container_(&container),
      thread_container_(detail::share_if_thread_container(container)) {}

Control::~Control() = default;

void Control::InitNew() {}
void Control::ReadProperties() {}
void Control::WriteProperties() {}

Long Control::load_long(std::string_view key) const {
  return container_->ReadProperty(key, kZeroDefault).to_long();
}

Double Control::load_double(std::string_view key) const {
  return container_->ReadProperty(key, kZeroDefault).to_double();
}

Boolean Control::load_boolean(std::string_view key) const {
  return container_->ReadProperty(key, kZeroDefault).to_boolean();
}

void Control::save(std::string_view key, const Variant& value) const {
  container_->WriteProperty(key, value, kZeroDefault);
}

}  // namespace orvalisx
