// FFTW's threaded plans on oneTBB, and realft_threads.
#include "fft_threads.hpp"

#include <fftw3.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include "fp_hand_over.hpp"
#include "kestrum.h"
#include "plan_cache.hpp"

namespace kestrum {

namespace {

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer cannot see the hand-overs inside libtbb (not instrumented):
// one global mark, so that taking it up reads nothing another thread wrote.
char mark;
void give() { __tsan_release(&mark); }
void take_up() { __tsan_acquire(&mark); }
#else
void give() {}
void take_up() {}
#endif
void give_back() { give(); }
void take_back() { take_up(); }

#if defined(__SANITIZE_THREAD__)
// oneTBB's loop keeps its wait node in the frame of the waiting call, and the
// threads finishing its items update it through atomics after their last
// give_back; the wait itself is inside libtbb, unseen. Acquiring every word
// of that stack once the loop has returned orders those updates before the
// frames that next use it, which would otherwise be reported as races.
[[gnu::noinline]] void take_back_frames() {
  constexpr std::size_t kDepth = std::size_t{1} << 13;
  auto* top =
      static_cast<char*>(__builtin_frame_address(0)) + 2 * sizeof(void*);  // the caller's stack pointer
  for (char* word = top - kDepth; word < top; word += sizeof(std::int32_t)) __tsan_acquire(word);
}
#else
void take_back_frames() {}
#endif

template <class Item>
[[gnu::noinline]] void loop_apart(int njobs, const Item& item) {
#if defined(__SANITIZE_THREAD__)
  // One task per slot of the arena, each taking items from a shared counter:
  // an item's number then comes from memory the hand-over marks cover, not
  // from oneTBB's split ranges, which libtbb recycles and hands between
  // threads unseen (the sanitizer would report the items reading them).
  std::atomic<int> next{0};
  auto take_items = [&] {
    take_up();
    for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < njobs;) item(i);
    give_back();
  };
  oneapi::tbb::task_group group;
  for (int task = oneapi::tbb::this_task_arena::max_concurrency(); task > 0; --task) {
    give();  // before the task is spawned: it may start at once
    group.run(std::ref(take_items));
  }
  group.wait();
#else
  oneapi::tbb::parallel_for(0, njobs, item);
#endif
}

/// FFTW's parallel loop: work(jobdata + elsize * i) for i < njobs, all done
/// on return. The items are independent, so a oneTBB loop in the caller's
/// arena may run them in any order and on any of its threads, each under
/// the caller's floating-point modes, their flags set on the caller after.
/// FFTW cannot take a failure here: should oneTBB throw, the process ends
/// (noexcept).
void tbb_loop(void* (*work)(char*), char* jobdata, std::size_t elsize, int njobs, void*) noexcept {
  FpHandOver fp_hand_over;
  auto item = [&](int i) {
    take_up();
    fp_hand_over.run([&] { work(jobdata + elsize * static_cast<std::size_t>(i)); });
    give_back();
  };
  give();
  loop_apart(njobs, item);
  take_back_frames();
  take_back();
}

bool threads_ready = false;  // guarded by the planner's serialisation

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

/// Whether call, a call into oneTBB, returned. oneTBB does not recover from
/// a failure inside its own start (an allocation refused while it finds the
/// cores or launches a worker): its next call would wait forever, so that a
/// threaded call that saw one never enters oneTBB again.
template <class Call>
bool tbb_returned(const Call& call) noexcept {
  try {
    call();
    return true;
  } catch (...) {
    return false;
  }
}

/// Has oneTBB make the workers of arena (threads slots) now: threads pieces
/// of work that each wait until all have begun, or kWorkersWait has passed.
/// False when oneTBB failed inside, which it does not recover from (the
/// worker it was launching stays half-launched, its arena never released).
bool start_workers(oneapi::tbb::task_arena& arena, int threads) {
  constexpr auto kWorkersWait = std::chrono::milliseconds(200);
  std::mutex mutex;
  std::condition_variable all_begun;
  int begun = 0;  // guarded by mutex
  const auto deadline = std::chrono::steady_clock::now() + kWorkersWait;
  auto piece = [&] {
    take_up();
    {
      std::unique_lock lock(mutex);
      ++begun;
      all_begun.notify_all();
      all_begun.wait_until(lock, deadline, [&] { return begun >= threads; });
    }
    give_back();
  };
  const bool returned = tbb_returned([&] {
    arena.execute([&] {
      oneapi::tbb::task_group group;
      for (int task = 0; task < threads; ++task) {
        give();  // before the task is spawned: it may start at once
        group.run(std::ref(piece));
      }
      group.wait();
    });
  });
  if (!returned) return false;
  take_back_frames();
  take_back();
  return true;
}

/// What usable_threads found: 0 until the first threaded call. The limit and
/// the arena live here so that making them allocates nothing.
struct Supply {
  std::mutex mutex;  // held while the workers start
  std::atomic<int> threads{0};
  std::optional<oneapi::tbb::global_control> limit;  // where fewer threads could start than oneTBB may want
  std::optional<oneapi::tbb::task_arena> arena;      // keeps oneTBB's workers alive
};
Supply& supply() {
  static Supply* instance = new Supply;  // never destroyed: workers may outlive static destruction
  return *instance;
}

/// The threads the host's pool runs on, as far as usable_threads can tell:
/// its own limit (tbb::global_control) bounds them.
constexpr int kHostStarted = INT_MAX;

/// Starts the threads of the threaded calls (see usable_threads) and returns
/// how many there are, 1 for none. Throws std::bad_alloc where an allocation
/// of its own is refused before oneTBB is entered: the next call tries again.
int start_threads(Supply& threads_supply) {
  using oneapi::tbb::global_control;
  int most = 1;
  if (!tbb_returned([&] {
        most = static_cast<int>(global_control::active_value(global_control::max_allowed_parallelism));
      }))
    return 1;
  const int threads = 1 + startable_threads(most - 1);
  // Kept for the process: the limit holds for it, and the arena keeps
  // oneTBB's workers alive, so that none is ever started again.
  if (threads < most && !tbb_returned([&] {
        threads_supply.limit.emplace(global_control::max_allowed_parallelism,
                                     static_cast<std::size_t>(threads));
      }))
    return 1;
  if (threads == 1) return 1;
  threads_supply.arena.emplace(threads, 1);
  return start_workers(*threads_supply.arena, threads) ? threads : 1;
}

}  // namespace

int usable_threads() {
  Supply& threads_supply = supply();
  if (const int threads = threads_supply.threads.load(std::memory_order_acquire); threads != 0)
    return threads;
  std::lock_guard lock(threads_supply.mutex);
  int threads = threads_supply.threads.load(std::memory_order_acquire);
  if (threads == 0) {
    threads = start_threads(threads_supply);
    threads_supply.threads.store(threads, std::memory_order_release);
  }
  return threads;
}

void host_started_threads() {
  Supply& threads_supply = supply();
  std::lock_guard lock(threads_supply.mutex);
  int none = 0;
  threads_supply.threads.compare_exchange_strong(none, kHostStarted, std::memory_order_acq_rel);
}

void run_items(void* (*work)(char*), char* jobdata, std::size_t elsize, int njobs) {
  tbb_loop(work, jobdata, elsize, njobs, nullptr);
}

void init_threads() {
  threads_ready = fftw_init_threads() != 0;
  if (threads_ready) fftw_threads_set_callback(tbb_loop, nullptr);
}

void plan_with_threads(int32_t threads) {
  if (threads_ready) fftw_plan_with_nthreads(threads);
}

}  // namespace kestrum

extern "C" KESTRUM_API int32_t realft_threads(double* data, int32_t count, int32_t direction,
                                              int32_t threads) {
  if (threads < 1) return KESTRUM_REALFT_BAD_THREADS;
  // One thread, nothing to do, or arguments realft refuses: realft itself answers.
  if (threads == 1 || count <= 0 || count % 2 != 0 || (direction != 2 && direction != -2) || data == nullptr)
    return realft(data, count, direction);
  try {
    if (kestrum::usable_threads() == 1) return realft(data, count, direction);
    auto* points = reinterpret_cast<fftw_complex*>(data);
    fftw_plan plan = kestrum::plan_for({count / 2, direction, fftw_alignment_of(data), threads}, points);
    if (plan == nullptr) return KESTRUM_REALFT_NO_PLAN;
    fftw_execute_dft(plan, points, points);
    return KESTRUM_OK;
  } catch (...) {  // nothing crosses the C ABI
    return KESTRUM_REALFT_NO_PLAN;
  }
}

extern "C" KESTRUM_API int32_t realft_threads_host_started(void) {
  kestrum::host_started_threads();
  return KESTRUM_OK;
}
