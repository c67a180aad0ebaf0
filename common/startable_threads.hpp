// How many threads a process can start now: what both libraries ask before oneTBB makes its workers,
// since oneTBB aborts or throws where a worker cannot be started.
#ifndef ORVALISX_COMMON_STARTABLE_THREADS_HPP_
#define ORVALISX_COMMON_STARTABLE_THREADS_HPP_

#include <oneapi/tbb/global_control.h>
#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace orvalisx::common {

/// How many of wanted threads, each with the stack oneTBB gives its workers,
/// can run at once beside the process's others: they are started one by one
/// until one cannot be, then all of them are ended. Throws std::bad_alloc
/// only before any thread is started.
inline int startable_threads(int wanted) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;  // guarded by mutex
  } gate;
  auto wait_for_gate = [](void* argument) -> void* {
    auto* g = static_cast<Gate*>(argument);
    std::unique_lock lock(g->mutex);
    g->opened.wait(lock, [g] { return g->open; });
    return nullptr;
  };
  std::vector<pthread_t> started;
  started.reserve(static_cast<std::size_t>(wanted));
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return 0;
  using oneapi::tbb::global_control;
  if (const std::size_t stack = global_control::active_value(global_control::thread_stack_size); stack > 0)
    ::pthread_attr_setstacksize(&attributes, stack);
  for (pthread_t thread; started.size() < static_cast<std::size_t>(wanted); started.push_back(thread))
    if (::pthread_create(&thread, &attributes, wait_for_gate, &gate) != 0) break;
  ::pthread_attr_destroy(&attributes);
  {
    std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.opened.notify_all();
  for (pthread_t thread : started) ::pthread_join(thread, nullptr);
  return static_cast<int>(started.size());
}

}  // namespace orvalisx::common

#endif  // ORVALISX_COMMON_STARTABLE_THREADS_HPP_
