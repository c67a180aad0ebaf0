// A thread's own limit on the threads of its calls: set, nested, cleared, refused, and seen by that thread alone.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <barrier>
#include <climits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frame/worker_pool.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/threads.hpp"
#include "support/error_number.hpp"

namespace orvalisx {
namespace {

/// The process setting for one test, back to one thread (and no limit of
/// the test thread's own) after it.
class ThreadLimit : public ::testing::Test {
 protected:
  void SetUp() override { set_max_threads(3); }
  void TearDown() override {
    set_thread_max_threads(process_max_threads);
    set_max_threads(1);
  }
};

TEST_F(ThreadLimit, AnOwnLimitStandsInForTheProcessSettingUntilCleared) {
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  const Long cores = std::min(CPU_COUNT(&mask), detail::kMaxPoolThreads);
  struct Step {
    Long n, previous, in_force;
  };
  const Step steps[] = {
      {5, process_max_threads, 5},
      {1, 5, 1},  // one thread, though the process allows three
      {0, 1, cores},
      {100000, cores, detail::kMaxPoolThreads},
      {process_max_threads, detail::kMaxPoolThreads, 3},
      {process_max_threads, process_max_threads, 3},
      {2, process_max_threads, 2},
  };
  for (const Step& step : steps) {
    const std::string label = "n = " + std::to_string(step.n);
    EXPECT_EQ(set_thread_max_threads(step.n), step.previous) << label;
    EXPECT_EQ(thread_max_threads(), step.in_force) << label;
    EXPECT_EQ(max_threads(), 3) << label;  // the process setting stays as it was
  }
  // The process setting changes underneath a thread's own limit without touching it.
  set_max_threads(4);
  EXPECT_EQ(thread_max_threads(), 2);
  EXPECT_EQ(max_threads(), 4);
}

TEST_F(ThreadLimit, ACountBelowMinusOneIsRefusedAndChangesNothing) {
  set_thread_max_threads(2);
  for (Long n : {Long{-2}, Long{-256}, Long{INT32_MIN}}) {
    EXPECT_EQ(testing::error_number([&] { set_thread_max_threads(n); }), err::invalid_call) << n;
    EXPECT_EQ(testing::error_number([&] { ScopedThreadMaxThreads scope(n); }), err::invalid_call) << n;
    EXPECT_EQ(thread_max_threads(), 2) << n;
  }
}

TEST_F(ThreadLimit, ScopesNestAndGiveBackWhatTheThreadHad) {
  {
    ScopedThreadMaxThreads outer(4);
    EXPECT_EQ(thread_max_threads(), 4);
    {
      ScopedThreadMaxThreads process(process_max_threads);
      EXPECT_EQ(thread_max_threads(), 3);
      {
        ScopedThreadMaxThreads one(1);
        EXPECT_EQ(thread_max_threads(), 1);
      }
      EXPECT_EQ(thread_max_threads(), 3);
    }
    EXPECT_EQ(thread_max_threads(), 4);
    EXPECT_EQ(testing::error_number([] { ScopedThreadMaxThreads refused(-3); }), err::invalid_call);
    EXPECT_EQ(thread_max_threads(), 4);
  }
  EXPECT_EQ(thread_max_threads(), 3);
  EXPECT_EQ(set_thread_max_threads(process_max_threads), process_max_threads);  // none left behind
}

TEST_F(ThreadLimit, EachThreadSeesItsOwnLimitOnly) {
  constexpr int kThreads = 8;
  std::barrier all_set(kThreads + 1);
  std::vector<Long> seen(kThreads), inherited(kThreads);
  ScopedThreadMaxThreads spawner(7);  // not handed on to the threads started here
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      inherited[i] = thread_max_threads();
      // Thread 0 keeps the process setting; the others take limits of their own, all set before any is read.
      std::optional<ScopedThreadMaxThreads> own;
      if (i != 0) own.emplace(i + 1);
      all_set.arrive_and_wait();
      all_set.arrive_and_wait();  // the spawner has changed its own limit and the process setting meanwhile
      seen[i] = thread_max_threads();
    });
  }
  all_set.arrive_and_wait();
  set_thread_max_threads(5);
  set_max_threads(6);
  all_set.arrive_and_wait();
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    const Long expected = i == 0 ? 6 : i + 1;
    EXPECT_EQ(inherited[i], 3) << "thread " << i;
    EXPECT_EQ(seen[i], expected) << "thread " << i;
  }
  EXPECT_EQ(thread_max_threads(), 5);
}

}  // namespace
}  // namespace orvalisx
