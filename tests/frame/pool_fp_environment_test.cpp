// pool_for's chunks run under the caller's floating-point modes, and the flags they raise reach the caller.
#include <gtest/gtest.h>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "frame/worker_pool.hpp"

#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>

namespace orvalisx {
namespace {

constexpr unsigned kFlags = 0x3F, kInvalid = 0x01, kDivideByZero = 0x04, kOverflow = 0x08, kUnderflow = 0x10, kInexact = 0x20;
constexpr unsigned kDefault = 0x1F80;  // every exception masked, to nearest, no flush
constexpr unsigned kDenormalsAreZero = 0x40, kFlushToZero = 0x8000;
constexpr unsigned kUpward = 0x4000, kDownward = 0x2000, kTowardZero = 0x6000;
constexpr std::size_t kChunks = 64;

/// Keeps the thread busy for a while, so that the arena's other threads take chunks too.
void linger() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
  while (std::chrono::steady_clock::now() < until) {
  }
}

/// The state each chunk of a pool_for loop saw on entry, and the caller's
/// state after the loop.
struct LoopSeen {
  std::vector<unsigned> seen = std::vector<unsigned>(kChunks, 0xFFFFFFFF);
  unsigned after = 0;
};
/// The loop in arena under caller_state: chunk 11 overflows, chunk 40
/// divides by zero, every chunk raises inexact.
LoopSeen run_under(oneapi::tbb::task_arena& arena, unsigned caller_state) {
  LoopSeen run;
  arena.execute([&] {
    // Inside the arena, as run_on_pool calls it (oneTBB switches the modes
    // of the threads that enter an arena to those it captured at its start).
    const unsigned own = _mm_getcsr();
    _mm_setcsr(caller_state);
    detail::pool_for(kChunks, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t c = begin; c < end; ++c) {
        run.seen[c] = _mm_getcsr();
        volatile double big = std::numeric_limits<double>::max(), zero = 0.0, third = 1.0 / 3.0;
        if (c == 11) big = big * 4.0;
        if (c == 40) big = 1.0 / zero;
        third = third * 3.0;
        linger();
      }
    });
    run.after = _mm_getcsr();
    _mm_setcsr(own);
  });
  return run;
}

TEST(PoolFpEnvironment, ChunksRunUnderTheCallersModesAndTheirFlagsReachTheCaller) {
  oneapi::tbb::task_arena arena(4, 1);
  const unsigned cases[] = {kDefault,
                            kDefault | kUpward,
                            kDefault | kDownward,
                            kDefault | kTowardZero,
                            kDefault | kFlushToZero | kDenormalsAreZero,
                            kDefault | kFlushToZero | kUpward,
                            kDefault | kUnderflow,  // a flag the caller already had pending
                            kDefault | kFlushToZero | kUnderflow,
                            kDefault,
                            kDefault | kUpward | kFlushToZero};  // last: modes the threads must not keep
  for (unsigned state : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "caller state 0x" << state);
    const LoopSeen run = run_under(arena, state);
    for (std::size_t c = 0; c < kChunks; ++c) {
      ASSERT_EQ(run.seen[c] & ~kFlags, state & ~kFlags) << "chunk " << c;
      ASSERT_EQ(run.seen[c] & kFlags, 0u) << "chunk " << c << " started with flags pending";
    }
    EXPECT_EQ(run.after & ~kFlags, state & ~kFlags);
    EXPECT_EQ(run.after & (kInvalid | kDivideByZero | kOverflow), kDivideByZero | kOverflow);
    EXPECT_NE(run.after & kInexact, 0u);
    EXPECT_EQ(run.after & kUnderflow, state & kUnderflow) << "the caller's pending flag";
  }
  // The arena's threads have their own state back: a plain loop there, from
  // a caller in the default state, sees neither the last caller's modes nor
  // the flags its chunks raised.
  std::vector<unsigned> plain(kChunks);
  std::vector<char> on_caller(kChunks);
  const std::thread::id caller = std::this_thread::get_id();
  arena.execute([&] {
    oneapi::tbb::parallel_for(std::size_t{0}, kChunks, [&](std::size_t c) {
      plain[c] = _mm_getcsr();
      on_caller[c] = std::this_thread::get_id() == caller;
      linger();
    });
  });
  for (std::size_t c = 0; c < kChunks; ++c) {
    if (!on_caller[c]) {
      EXPECT_EQ(plain[c] & ~kFlags, kDefault) << "chunk " << c;
      EXPECT_EQ(plain[c] & (kInvalid | kDivideByZero | kOverflow), 0u) << "chunk " << c;
    }
  }
}

}  // namespace
}  // namespace orvalisx
#endif
