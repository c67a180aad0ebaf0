// The process's one worker pool for large inputs, and the thread setting that governs it.
//
// By default (ORVALISX_THREADS unset or 1) nothing here starts a thread and
// callers never reach the pool. Above their size thresholds, callers run their
// parallel work inside run_on_pool, which enters a oneTBB arena limited to the
// setting: the arena is the pool's share of the machine, so many host threads
// calling at once queue for its slots instead of oversubscribing the cores.
#ifndef ORVALISX_SRC_FRAME_WORKER_POOL_HPP_
#define ORVALISX_SRC_FRAME_WORKER_POOL_HPP_

#include <functional>

#include "orvalisx/types.hpp"

namespace orvalisx::detail {

/// The most threads a call may use (1 to kMaxPoolThreads): the host's
/// setting, or ORVALISX_THREADS read at the first question.
int pool_threads();

/// The cores the process's affinity mask allows (at least 1).
int allowed_cores();

/// Runs work inside the pool's arena of the given concurrency (2 to
/// kMaxPoolThreads), the pool's threads joining the parallel algorithms it
/// starts, and returns when all of that work is done. Inside, every thread's
/// arena slot (tbb::this_task_arena::current_thread_index) is below threads.
/// An exception thrown by work, on any thread, is rethrown here on the
/// caller's thread. The pool's threads start at the first call.
void run_on_pool(int threads, const std::function<void()>& work);

inline constexpr int kMaxPoolThreads = 256;

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_WORKER_POOL_HPP_
