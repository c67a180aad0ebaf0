// The thread settings (ORVALISX_THREADS, set_max_threads, a thread's own limit) and the worker pool's arenas.
#include "frame/worker_pool.hpp"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "frame/member.hpp"
#include "frame/thread_state.hpp"
#include "orvalisx/face_rules.hpp"
#include "orvalisx/threads.hpp"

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

/// How many of wanted threads, each with the stack oneTBB gives its workers,
/// can run at once beside the process's others: they are started one by one
/// until one cannot be, then all of them are ended.
int startable_threads(int wanted) {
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
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return 0;
  using oneapi::tbb::global_control;
  if (const std::size_t stack = global_control::active_value(global_control::thread_stack_size); stack > 0)
    ::pthread_attr_setstacksize(&attributes, stack);
  std::vector<pthread_t> started;
  started.reserve(static_cast<std::size_t>(wanted));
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

/// Has oneTBB make the workers of an arena of threads threads now, while
/// they were just shown to be startable: threads pieces of work that each
/// wait until all have begun (or kWorkersWait has passed), so that every
/// slot is taken by a thread of its own.
void start_workers(int threads) {
  constexpr auto kWorkersWait = std::chrono::milliseconds(200);
  const auto deadline = std::chrono::steady_clock::now() + kWorkersWait;
  std::mutex mutex;
  std::condition_variable all_begun;
  int begun = 0;  // guarded by mutex
  run_on_pool(threads, [&] {
    pool_for(static_cast<std::size_t>(threads), 1, [&](std::size_t begin, std::size_t end) {
      std::unique_lock lock(mutex);
      begun += static_cast<int>(end - begin);
      all_begun.notify_all();
      all_begun.wait_until(lock, deadline, [&] { return begun >= threads; });
    });
  });
}

/// What the pool can run, found at its first use: 0 until then, afterwards
/// the threads of the largest arena it runs (1: the calling thread alone).
struct Supply {
  std::mutex mutex;  // held while the pool starts
  std::atomic<int> threads{0};
  std::unique_ptr<oneapi::tbb::global_control> limit;  // where oneTBB could not have all it may want
};
Supply& supply() {
  static Supply* instance = new Supply;  // never destroyed, as the pool
  return *instance;
}

/// Starts the pool (see usable_pool_threads) and returns what it can run.
int start_pool() {
  Supply& pool_supply = supply();
  std::lock_guard lock(pool_supply.mutex);
  if (const int threads = pool_supply.threads.load(std::memory_order_acquire); threads != 0) return threads;
  // oneTBB's workers for the cores of the affinity mask, less the caller's.
  const int most = allowed_cores();
  const int threads = 1 + startable_threads(most - 1);
  if (threads < most) {
    using oneapi::tbb::global_control;
    pool_supply.limit = std::make_unique<global_control>(global_control::max_allowed_parallelism, threads);
  }
  if (threads > 1) start_workers(threads);
  pool_supply.threads.store(threads, std::memory_order_release);
  return threads;
}

}  // namespace

int usable_pool_threads() {
  const int wanted = pool_threads();
  if (wanted <= 1) return 1;
  int threads = supply().threads.load(std::memory_order_acquire);
  if (threads == 0) threads = start_pool();
  return std::min(wanted, threads);
}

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
