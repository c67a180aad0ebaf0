// FFTW's threaded plans on oneTBB, and realft_threads.
#include "fft_threads.hpp"

#include <fftw3.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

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

}  // namespace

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
    auto* points = reinterpret_cast<fftw_complex*>(data);
    fftw_plan plan = kestrum::plan_for({count / 2, direction, fftw_alignment_of(data), threads}, points);
    if (plan == nullptr) return KESTRUM_REALFT_NO_PLAN;
    fftw_execute_dft(plan, points, points);
    return KESTRUM_OK;
  } catch (...) {  // nothing crosses the C ABI
    return KESTRUM_REALFT_NO_PLAN;
  }
}
