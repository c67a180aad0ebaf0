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

#include <cstddef>
#include <functional>

#include "frame/fp_hand_over.hpp"
#include "orvalisx/types.hpp"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace orvalisx::detail {

/// The most threads a call on the calling thread may use (1 to
/// kMaxPoolThreads): the thread's own limit when one is in force, otherwise
/// the process setting (the host's, or ORVALISX_THREADS read at the first
/// question).
int pool_threads();

/// The cores the process's affinity mask allows (at least 1).
int allowed_cores();

/// Runs work inside the pool's arena of the given concurrency (2 to
/// kMaxPoolThreads), the pool's threads joining the parallel algorithms it
/// starts, and returns when all of that work is done. Inside, every thread's
/// arena slot (tbb::this_task_arena::current_thread_index) is below threads.
/// An exception thrown by work, on any thread, is rethrown here on the
/// caller's thread. work runs under the caller's floating-point modes and
/// the flags it raises end up on the caller's thread. The pool's threads
/// start at the first call.
void run_on_pool(int threads, const std::function<void()>& work);

inline constexpr int kMaxPoolThreads = 256;

/// Tells ThreadSanitizer of the hand-overs of work between threads that
/// happen inside libtbb, which it cannot see (the library is not
/// instrumented): what a thread did before it hands work over, or hands
/// finished work back, is seen by the thread that takes it up. One global
/// mark serves all hand-overs: reading a captured one would itself race in
/// the sanitizer's eyes, and libtbb recycles task memory across loops and
/// threads. Nothing outside a ThreadSanitizer build.
namespace hand_over {
#if defined(__SANITIZE_THREAD__)
inline char mark;
inline void give() { __tsan_release(&mark); }
inline void take_up() { __tsan_acquire(&mark); }
#else
inline void give() {}
inline void take_up() {}
#endif
inline void give_back() { give(); }
inline void take_back() { take_up(); }

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateNewMemory(const char* file, int line, const volatile void* memory, unsigned long size);
/// Declares the stack below the caller's new memory. oneTBB keeps objects
/// in the frames of a call that waits (a loop's wait node, an arena's
/// delegate) which other threads update through atomics; the wait that
/// makes those updates safe happens inside libtbb, unseen, so without this
/// the next frames to use that stack would be reported as racing with them.
[[gnu::noinline]] inline void forget_dead_frames() {
  constexpr unsigned long kDepth = 1ul << 16;
  auto* top = static_cast<char*>(__builtin_frame_address(0)) + 2 * sizeof(void*);  // the caller's stack pointer
  AnnotateNewMemory(__FILE__, __LINE__, top - kDepth, kDepth);
}
#else
inline void forget_dead_frames() {}
#endif

/// Runs call() in a frame of its own (where oneTBB's waiting objects live)
/// and tells ThreadSanitizer that frame is gone once it returns.
template <class Call>
[[gnu::noinline]] void apart(const Call& call) {
  call();
}
template <class Call>
void run_apart(const Call& call) {
  apart(call);
  forget_dead_frames();
}
}  // namespace hand_over

/// body(begin, end) over [0, count) in chunks of at most grain, on the pool's
/// threads (call from inside run_on_pool) under the caller's floating-point
/// modes; returns when every chunk is done, with the flags they raised set
/// on the caller's thread.
template <class Body>
void pool_for(std::size_t count, std::size_t grain, const Body& body) {
  FpHandOver fp_hand_over;
  auto run_chunk = [&](const oneapi::tbb::blocked_range<std::size_t>& chunk) {
    hand_over::take_up();
    fp_hand_over.run([&] { body(chunk.begin(), chunk.end()); });
    hand_over::give_back();
  };
  hand_over::give();
  hand_over::run_apart([&] {
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, count, grain), run_chunk,
                              oneapi::tbb::simple_partitioner{});
  });
  hand_over::take_back();
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_WORKER_POOL_HPP_
