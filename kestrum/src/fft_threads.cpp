// FFTW's threaded plans on oneTBB, and realft_threads.
#include "fft_threads.hpp"

#include <fftw3.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/fp_hand_over.hpp"
#include "common/sanitizer_annotations.hpp"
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
