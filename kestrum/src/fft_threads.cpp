// FFTW's threaded plans on oneTBB, and realft_threads.
#include "fft_threads.hpp"

#include <fftw3.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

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

#include "common/fp_hand_over.hpp"
#include "common/sanitizer_annotations.hpp"
#include "common/startable_threads.hpp"
#include "kestrum.h"
#include "plan_cache.hpp"

namespace kestrum {

namespace {

namespace hand_over = orvalisx::common::hand_over;

/// FFTW's parallel loop: work(jobdata + elsize * i) for i < njobs, all done
/// on return. The items are independent, so a oneTBB loop in the caller's
/// arena may run them in any order and on any of its threads, each under
/// the caller's floating-point modes, their flags set on the caller after.
/// FFTW cannot take a failure here: should oneTBB throw, the process ends
/// (noexcept).
void tbb_loop(void* (*work)(char*), char* jobdata, std::size_t elsize, int njobs, void*) noexcept {
  orvalisx::common::FpHandOver fp_hand_over;
  auto item = [&](int i) {
    hand_over::take_up();
    fp_hand_over.run([&] { work(jobdata + elsize * static_cast<std::size_t>(i)); });
    hand_over::give_back();
  };
  hand_over::give();
  hand_over::run_apart([&] { oneapi::tbb::parallel_for(0, njobs, item); });
  hand_over::take_back();
}

bool threads_ready = false;  // guarded by the planner's serialisation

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
    hand_over::take_up();
    {
      std::unique_lock lock(mutex);
      ++begun;
      all_begun.notify_all();
      all_begun.wait_until(lock, deadline, [&] { return begun >= threads; });
    }
    hand_over::give_back();
  };
  const bool returned = tbb_returned([&] {
    arena.execute([&] {
      oneapi::tbb::task_group group;
      for (int task = 0; task < threads; ++task) {
        hand_over::give();  // before the task is spawned: it may start at once
        group.run(std::ref(piece));
      }
      group.wait();
    });
  });
  if (!returned) return false;
  hand_over::take_back_frames();
  hand_over::take_back();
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
  const int threads = 1 + orvalisx::common::startable_threads(most - 1);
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
