// The process's one worker pool for large inputs, and the thread setting that governs it.
//
// By default (ORVALISX_THREADS unset or 1) nothing here starts a thread and
// callers never reach the pool. Above their size thresholds, callers run their
// parallel work inside run_on_pool, which enters the oneTBB arena of the
// calling thread's count: an arena is the pool's share of the machine, so
// many host threads calling at once queue for its slots instead of
// oversubscribing the cores.
#ifndef ORVALISX_SRC_FRAME_WORKER_POOL_HPP_
#define ORVALISX_SRC_FRAME_WORKER_POOL_HPP_

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/fp_hand_over.hpp"
#include "common/sanitizer_annotations.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// The most threads a call on the calling thread may use (1 to
/// kMaxPoolThreads): the thread's own limit when one is in force, otherwise
/// the process setting (the host's, or ORVALISX_THREADS read at the first
/// question).
int pool_threads();

/// The cores the process's affinity mask allows (at least 1).
int allowed_cores();

/// The threads a parallel call on the calling thread uses: pool_threads(),
/// but no more than the pool can run. The first time a call may use more
/// than one, the pool's threads are started for good: oneTBB ends the
/// process when it cannot start a thread it wants, so first as many threads
/// as oneTBB may want (the cores it may use, less the caller's) are started
/// by the library itself and ended again, and then oneTBB's workers are
/// made at once. Where fewer could be started, oneTBB is limited for the
/// whole process to the threads that could (tbb::global_control); where
/// none could, this is 1 and every call runs on the calling thread.
int usable_pool_threads();

/// Runs work inside the pool's arena of the given concurrency (2 to
/// usable_pool_threads()), the pool's threads joining the parallel algorithms it
/// starts, and returns when all of that work is done. Inside, every thread's
/// arena slot (tbb::this_task_arena::current_thread_index) is below threads.
/// An exception thrown by work, on any thread, is rethrown here on the
/// caller's thread. work runs under the caller's floating-point modes and
/// the flags it raises end up on the caller's thread. The pool's threads
/// start at the first call.
void run_on_pool(int threads, const std::function<void()>& work);

inline constexpr int kMaxPoolThreads = 256;

/// body(begin, end) over [0, count) in chunks of at most grain, on the pool's
/// threads (call from inside run_on_pool) under the caller's floating-point
/// modes; returns when every chunk is done, with the flags they raised set
/// on the caller's thread.
template <class Body>
void pool_for(std::size_t count, std::size_t grain, const Body& body) {
  common::FpHandOver fp_hand_over;
  auto run_chunk = [&](std::size_t begin, std::size_t end) { fp_hand_over.run([&] { body(begin, end); }); };
  // Under ThreadSanitizer the body's copies and calls are marked hand-overs
  // and the loop runs apart (see common/sanitizer_annotations.hpp); in other
  // builds this is the plain loop.
  common::hand_over::run_apart([&] {
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<std::size_t>(0, count, grain),
        common::hand_over::marked([&](const oneapi::tbb::blocked_range<std::size_t>& chunk) {
          run_chunk(chunk.begin(), chunk.end());
        }),
        oneapi::tbb::simple_partitioner{});
  });
  common::hand_over::take_back();
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_WORKER_POOL_HPP_
