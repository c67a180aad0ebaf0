// The thread setting (orvalisx/threads.hpp): ORVALISX_THREADS, set_max_threads, a thread's own limit.
#include "orvalisx/threads.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "frame/member.hpp"
#include "frame/worker_pool.hpp"
#include "orvalisx/face_rules.hpp"

namespace orvalisx {

namespace detail {

namespace {

static_assert(kMaxPoolThreads == faces::kMaxThreads,
              "the pool takes the most threads the setting lets a call use");

/// 1..kMaxPoolThreads from a requested count, 0 being the allowed cores.
int resolved(long requested) {
  if (requested == 0) return allowed_cores();
  return static_cast<int>(std::clamp<long>(requested, 1, kMaxPoolThreads));
}

/// The setting ORVALISX_THREADS asks for; 1 when unset or not a count.
int from_environment() {
  const char* text = std::getenv("ORVALISX_THREADS");
  if (text == nullptr || *text == '\0') return 1;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || errno != 0 || value < 0) return 1;
  return resolved(value);
}

/// 0 until the environment has been read or the host has set a value.
std::atomic<int> setting{0};

/// The thread's own limit on the threads of its calls (1 to 256), or 0 when
/// the process setting applies.
constinit thread_local Long own_max_threads = 0;

/// The process setting, read from the environment at the first question.
int process_threads() {
  int threads = setting.load(std::memory_order_relaxed);
  if (threads == 0) {
    int expected = 0;
    setting.compare_exchange_strong(expected, from_environment(), std::memory_order_relaxed);
    threads = setting.load(std::memory_order_relaxed);
  }
  return threads;
}

}  // namespace

int pool_threads() {
  const Long own = own_max_threads;
  return own != 0 ? static_cast<int>(own) : process_threads();
}

}  // namespace detail

void set_max_threads(Long n) {
  detail::run_member([&] {
    if (n < 0) raise_error(err::invalid_call, "the thread count is negative");
    detail::setting.store(detail::resolved(n), std::memory_order_relaxed);
  });
}

Long max_threads() {
  return detail::run_member([] { return Long{detail::process_threads()}; });
}

Long set_thread_max_threads(Long n) {
  return detail::run_member([&] {
    if (n < process_max_threads) raise_error(err::invalid_call, "the thread count is below -1");
    Long& own = detail::own_max_threads;
    const Long previous = own != 0 ? own : process_max_threads;
    own = n == process_max_threads ? 0 : detail::resolved(n);
    return previous;
  });
}

Long thread_max_threads() {
  return detail::run_member([] { return Long{detail::pool_threads()}; });
}

ScopedThreadMaxThreads::ScopedThreadMaxThreads(Long n) : previous_(set_thread_max_threads(n)) {}

ScopedThreadMaxThreads::~ScopedThreadMaxThreads() { set_thread_max_threads(previous_); }

}  // namespace orvalisx
