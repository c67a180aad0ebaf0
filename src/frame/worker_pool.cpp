// The worker pool's arenas, and the start of its threads.
#include "frame/worker_pool.hpp"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "common/startable_threads.hpp"

namespace orvalisx {

namespace detail {

namespace {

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

/// Has oneTBB make the workers of an arena of threads threads now, while
/// they were just shown to be startable: threads pieces of work that each
/// wait until all have begun (or kWorkersWait has passed), so that every
/// slot is taken by a thread of its own. False when oneTBB failed inside
/// (an allocation or a thread refused while it launched a worker): it does
/// not recover from that, for the worker stays half-launched and the arena's
/// slot and demand are never released, so that the next call entering it
/// would wait forever. What the pool allocates itself comes first, outside.
bool start_workers(int threads) {
  constexpr auto kWorkersWait = std::chrono::milliseconds(200);
  std::mutex mutex;
  std::condition_variable all_begun;
  int begun = 0;  // guarded by mutex
  std::chrono::steady_clock::time_point deadline;
  const std::function<void()> make_workers = [&] {
    pool_for(static_cast<std::size_t>(threads), 1, [&](std::size_t begin, std::size_t end) {
      std::unique_lock lock(mutex);
      begun += static_cast<int>(end - begin);
      all_begun.notify_all();
      all_begun.wait_until(lock, deadline, [&] { return begun >= threads; });
    });
  };
  arena_for(threads);
  deadline = std::chrono::steady_clock::now() + kWorkersWait;
  try {
    run_on_pool(threads, make_workers);
  } catch (...) {
    return false;
  }
  return true;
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
  int threads = 1 + common::startable_threads(most - 1);
  if (threads < most) {
    using oneapi::tbb::global_control;
    pool_supply.limit = std::make_unique<global_control>(global_control::max_allowed_parallelism, threads);
  }
  // Where oneTBB failed while making its workers, the pool is not entered
  // again: every call runs on the calling thread.
  if (threads > 1 && !start_workers(threads)) threads = 1;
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

void run_on_pool(int threads, const std::function<void()>& work) {
  oneapi::tbb::task_arena& arena = arena_for(threads);
  // With every slot taken, the arena hands work to one of its own threads.
  common::FpHandOver fp_hand_over;
  auto run = [&] {
    common::hand_over::take_up();
    fp_hand_over.run(work);
    common::hand_over::give_back();
  };
  common::hand_over::give();
  common::hand_over::run_apart([&] { arena.execute(run); });
  common::hand_over::take_back();
}

}  // namespace detail

}  // namespace orvalisx
