// The standalone container of hosts that have none, and each thread's own.
#include "orvalisx/container.hpp"

#include <algorithm>
#include <iostream>
#include <new>

#include "frame/thread_container.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx {

namespace detail {

namespace {

/// A thread's own container, told apart from the host's by its type so that
/// a control made in it can take a share.
class ThreadContainer final : public StandaloneContainer,
                              public std::enable_shared_from_this<ThreadContainer> {};

std::shared_ptr<StandaloneContainer> new_thread_container() {
  try {
    return std::make_shared<ThreadContainer>();
  } catch (const std::bad_alloc&) {
    raise_error(err::out_of_memory, "no memory for the thread's container");
  }
}

}  // namespace

const std::shared_ptr<StandaloneContainer>& thread_container() {
  // A failed first use leaves it unmade, to be tried again at the next.
  thread_local const std::shared_ptr<StandaloneContainer> container = new_thread_container();
  return container;
}

std::shared_ptr<Container> share_if_thread_container(Container& container) {
  auto* own = dynamic_cast<ThreadContainer*>(&container);
  return own != nullptr ? own->shared_from_this() : nullptr;
}

}  // namespace detail

Container::~Container() = default;

StandaloneContainer::StandaloneContainer()
    : sink_([](std::string_view text) { std::cerr << text << '\n'; }) {}

StandaloneContainer::~StandaloneContainer() = default;

StandaloneContainer& StandaloneContainer::for_thread() { return *detail::thread_container(); }

Variant StandaloneContainer::ReadProperty(std::string_view name, const Variant& default_value) {
  return bag_.read(name, default_value);
}

void StandaloneContainer::WriteProperty(std::string_view name, const Variant& value,
                                        const Variant& default_value) {
  bag_.write(name, value, default_value);
}

namespace {

/// Whether two property names are equal. Names are a few characters long and
/// a host function may report one at every evaluation of a search, so they
/// are compared in line rather than through a library call.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

void StandaloneContainer::PropertyChanged(std::string_view name) {
  // The name reported last is the likeliest to come again.
  if (!changed_.empty() && same_name(changed_.back(), name)) return;
  if (std::none_of(changed_.begin(), changed_.end(),
                   [&](const std::string& seen) { return same_name(seen, name); }))
    changed_.emplace_back(name);
}

void StandaloneContainer::MessageBox(std::string_view text) {
  if (sink_) sink_(text);
}

void StandaloneContainer::set_message_sink(std::function<void(std::string_view)> sink) {
  sink_ = std::move(sink);
}

}  // namespace orvalisx
