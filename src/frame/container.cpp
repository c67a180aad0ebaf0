// The standalone container of hosts that have none.
#include <algorithm>
#include <iostream>

#include "orvalisx/container.hpp"

namespace orvalisx {

Container::~Container() = default;

StandaloneContainer::StandaloneContainer()
    : sink_([](std::string_view text) { std::cerr << text << '\n'; }) {}

StandaloneContainer::~StandaloneContainer() = default;

StandaloneContainer& StandaloneContainer::for_thread() {
  thread_local StandaloneContainer container;
  return container;
}

Variant StandaloneContainer::ReadProperty(std::string_view name, const Variant& default_value) {
  return bag_.read(name, default_value);
}

void StandaloneContainer::WriteProperty(std::string_view name, const Variant& value,
                                        const Variant& default_value) {
  bag_.write(name, value, default_value);
}

void StandaloneContainer::PropertyChanged(std::string_view name) {
  if (std::find(changed_.begin(), changed_.end(), name) == changed_.end()) changed_.emplace_back(name);
}

void StandaloneContainer::MessageBox(std::string_view text) {
  if (sink_) sink_(text);
}

void StandaloneContainer::set_message_sink(std::function<void(std::string_view)> sink) {
  sink_ = std::move(sink);
}

}  // namespace orvalisx
