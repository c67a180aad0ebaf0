// The C entry points of containers and their property bag.
#include <orvalisx.h>

#include <atomic>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <utility>

#include "capi/call.hpp"
#include "capi/call_state.hpp"
#include "capi/callback_container.hpp"
#include "capi/container_handle.hpp"
#include "capi/host_call.hpp"
#include "capi/variant_conversion.hpp"
#include "frame/read_file.hpp"
#include "frame/replace_file.hpp"
#include "frame/saved_text.hpp"
#include "frame/thread_container.hpp"

namespace orvalisx::detail::capi {

std::shared_ptr<Container> container_of(ox_container* handle) {
  if (handle == nullptr) return detail::thread_container();
  return body_of(handle).services;
}

namespace {

/// The handle of a thread's own container, made at the thread's first
/// ox_thread_container(). When the thread ends its share of the container
/// goes (controls made in it keep theirs) and the handle reads as ended; its
/// shell is never freed, so a host that kept the handle gets error 5 rather
/// than freed memory. That is one small shell per thread that asked.
class ThreadHandle {
 public:
  ThreadHandle() {
    auto shell = std::make_unique<Shell>();
    const std::shared_ptr<StandaloneContainer>& own = detail::thread_container();
    shell->handle.body = new ContainerBody{own, own.get(), true};
    shell->handle.tag = live_tag<ox_container>();
    shell_ = shell.release();
  }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  ~ThreadHandle() {
    shell_->handle.tag = thread_ended_tag();
    delete std::exchange(shell_->handle.body, nullptr);
    // Kept reachable from a global, so that leak checkers do not count it.
    shell_->next = ended_shells.load(std::memory_order_relaxed);
    while (!ended_shells.compare_exchange_weak(shell_->next, shell_, std::memory_order_release,
                                               std::memory_order_relaxed)) {
    }
  }
  ox_container* handle() const { return &shell_->handle; }

 private:
  struct Shell {
    ox_container handle{};
    Shell* next = nullptr;
  };
  static inline std::atomic<Shell*> ended_shells{nullptr};
  Shell* shell_ = nullptr;
};

/// A new container handle for services.
ox_container* new_container(std::unique_ptr<Container> services, StandaloneContainer* standalone) {
  return new_handle<ox_container>(
      std::make_unique<ContainerBody>(ContainerBody{std::move(services), standalone}));
}

/// The services of a live container handle.
Container& services_of(ox_container* handle) { return *body_of(handle).services; }

/// The built-in property bag of a standalone container; error 5 for the others.
StandaloneContainer& standalone_of(ox_container* handle) {
  StandaloneContainer* standalone = body_of(handle).standalone;
  if (standalone == nullptr) raise_error(err::invalid_call, "the container has no built-in property bag");
  return *standalone;
}

std::string bag_text(ox_container* handle) { return detail::saved_text(standalone_of(handle).properties()); }

}  // namespace

}  // namespace orvalisx::detail::capi

using namespace orvalisx;
using namespace orvalisx::detail::capi;

extern "C" {

int32_t ox_container_create(const ox_container_callbacks* callbacks, ox_container** out) {
  return c_call([&] {
    ref(out) = nullptr;
    *out = new_container(std::make_unique<CallbackContainer>(ref(callbacks)), nullptr);
  });
}

int32_t ox_container_create_standalone(ox_container** out) {
  return c_call([&] {
    ref(out) = nullptr;
    auto standalone = std::make_unique<StandaloneContainer>();
    StandaloneContainer* raw = standalone.get();
    *out = new_container(std::move(standalone), raw);
  });
}

ox_container* ox_thread_container(void) {
  try {
    thread_local const ThreadHandle own;
    return own.handle();
  } catch (const std::exception&) {
    return nullptr;  // no memory: tried again at the next call
  }
}

void ox_container_destroy(ox_container* container) {
  (void)c_call([&] {
    if (container != nullptr && !body_of(container).thread_own) delete_handle(container);
  });
}

int32_t ox_container_read_property(ox_container* container, const char* name, const ox_variant* default_value,
                                   ox_variant* value) {
  return c_call([&] {
    Variant read = services_of(container).ReadProperty(text_arg(name), from_c(ref(default_value)));
    ox_variant& out = ref(value);
    CVariant c_read(read);
    std::string& text = call_state().text;
    out = *c_read.get();
    if (out.text != nullptr) {
      text = out.text;
      out.text = text.c_str();
    }
  });
}

int32_t ox_container_write_property(ox_container* container, const char* name, const ox_variant* value,
                                    const ox_variant* default_value) {
  return c_call([&] {
    services_of(container).WriteProperty(text_arg(name), from_c(ref(value)), from_c(ref(default_value)));
  });
}

int32_t ox_container_set_user_mode(ox_container* container, int run_mode) {
  return c_call([&] { standalone_of(container).set_user_mode(run_mode != 0); });
}

int32_t ox_container_set_message_box(ox_container* container,
                                     void (*message_box)(void* ctx, const char* text), void* ctx) {
  return c_call([&] {
    StandaloneContainer& standalone = standalone_of(container);
    if (message_box == nullptr) {
      standalone.set_message_sink(nullptr);
      return;
    }
    standalone.set_message_sink([message_box, ctx](std::string_view text) {
      std::string message(text);
      detail::capi::call_host([&] { message_box(ctx, message.c_str()); });
    });
  });
}

int32_t ox_container_clear_properties(ox_container* container) {
  return c_call([&] { standalone_of(container).properties().clear(); });
}

int32_t ox_container_save_file(ox_container* container, const char* path) {
  return c_call([&] {
    std::string text = bag_text(container);
    detail::replace_file(text_arg(path), text);
  });
}

int32_t ox_container_load_file(ox_container* container, const char* path) {
  return c_call([&] {
    StandaloneContainer& standalone = standalone_of(container);
    std::istringstream text(detail::read_regular_file(text_arg(path)));
    standalone.properties().load(text);
  });
}

int32_t ox_container_save_buffer(ox_container* container, char* buffer, size_t capacity, size_t* length) {
  return c_call([&] {
    std::string text = bag_text(container);
    ref(length) = text.size();
    if (text.size() < capacity && buffer != nullptr) {
      std::memcpy(buffer, text.c_str(), text.size() + 1);
    } else if (buffer != nullptr) {
      raise_error(err::subscript, "the buffer holds " + std::to_string(capacity) + " bytes, the text needs " +
                                      std::to_string(text.size() + 1));
    }
  });
}

int32_t ox_container_load_buffer(ox_container* container, const char* text, size_t length) {
  return c_call([&] {
    StandaloneContainer& standalone = standalone_of(container);
    if (length > 0) ref(text);
    std::istringstream in(std::string(text != nullptr ? text : "", length));
    standalone.properties().load(in);
  });
}

}  // extern "C"
