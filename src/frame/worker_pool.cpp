// The thread settings (ORVALISX_THREADS, set_max_threads, a thread's own limit) and the worker pool's arenas.
#include "frame/worker_pool.hpp"

#include <sched.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "frame/member.hpp"
#include "frame/thread_state.hpp"
#include "orvalisx/threads.hpp"

namespace orvalisx {

namespace detail {

namespace {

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

/// The arenas of the thread counts asked for so far, each made at its first
/// use and kept: host threads with limits of their own may ask for
/// different counts at once, and each arena is only a share of oneTBB's one
/// set of worker threads.
struct Pool {
  std::mutex mutex;
  std::array<std::unique_ptr<oneapi::tbb::task_arena>, kMaxPoolThreads + 1> arenas;  // guarded by mutex
};
Pool& pool() {
  static Pool* instance = new Pool;  // never destroyed: workers may outlive static destruction
  return *instance;
}

oneapi::tbb::task_arena& arena_for(int threads) {
  Pool& shared = pool();
  std::lock_guard lock(shared.mutex);
  std::unique_ptr<oneapi::tbb::task_arena>& arena = shared.arenas[static_cast<std::size_t>(threads)];
  // One slot for the calling thread, the others for the pool's workers.
  if (!arena) arena = std::make_unique<oneapi::tbb::task_arena>(threads, 1);
  return *arena;
}

}  // namespace

int allowed_cores() {
  cpu_set_t mask;
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
  return std::clamp(CPU_COUNT(&mask), 1, kMaxPoolThreads);
}

int pool_threads() {
  const Long own = thread_state().own_max_threads;
  return own != 0 ? static_cast<int>(own) : process_threads();
}

void run_on_pool(int threads, const std::function<void()>& work) {
  oneapi::tbb::task_arena& arena = arena_for(threads);
  // With every slot taken, the arena hands work to one of its own threads.
  FpHandOver fp_hand_over;
  auto run = [&] {
    hand_over::take_up();
    fp_hand_over.run(work);
    hand_over::give_back();
  };
  hand_over::give();
  hand_over::run_apart([&] { arena.execute(run); });
  hand_over::take_back();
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
    Long& own = detail::thread_state().own_max_threads;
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
