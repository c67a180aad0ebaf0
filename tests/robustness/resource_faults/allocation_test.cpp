// Memory refused at each allocation of a call, member by member and through the C interface: error 7 or the
// member's neutral result, the caller's data as it was, never an abort.
#include <gtest/gtest.h>
#include <kestrum.h>
#include <orvalisx.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "orvalisx/encryptx.hpp"
#include "orvalisx/leastsqx.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/threads.hpp"
#include "resource_faults/faults.hpp"
#include "sort/parallel_sample_sort.hpp"
#include "testing/child_process.hpp"
#include "testing/failing_allocation.hpp"
#include "testing/random_values.hpp"

namespace orvalisx {
namespace {

using testing::AllocationCase;
using testing::fail_each_allocation_in_turn;
using testing::outcome_of;
using Values = std::vector<Double>;

constexpr long kOutOfMemory = 1000 + err::out_of_memory;

bool same_bits(const std::vector<Double>& a, const std::vector<Double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Double)) == 0;
}

// Spline_interpolate traps the error (0); the second derivatives it keeps
// are the instance's, not the caller's.
TEST(AllocationRefused, SplineLeavesThePointsAsTheyWere) {
  const Long n = 200;
  std::vector<Double> x(n), y(n);
  for (Long i = 0; i < n; ++i) x[i] = 0.5 * i, y[i] = std::cos(0.1 * i) + 2;
  const std::vector<Double> x0 = x, y0 = y;
  SigProcX spline;
  spline.InitNew();
  Double value = 0;
  auto run = [&] {
    value = spline.Spline_interpolate(True, n, x, y, 10.25);
    return value == 0 ? 0L : 1L;
  };
  ASSERT_EQ(run(), 1);
  const Double want = value;
  fail_each_allocation_in_turn({"Spline_interpolate",
                                [] {},
                                run,
                                {0},
                                [&](long) { return same_bits(x, x0) && same_bits(y, y0); },
                                [&] { return value == want && same_bits(x, x0) && same_bits(y, y0); }});
}

// FitData's working arrays come before its trap (7 reaches the caller); later
// it traps the error (-1); both leave the results untouched. Memory refused
// inside the library is its status -8: the start kept, no deviations,
// chi-square NaN. (FFT and Kalman make no allocation a repeated call would
// meet: their working memory is the thread's.)
TEST(AllocationRefused, FitDataLeavesTheResultsUntouchedOrInTheLibrarysFailureState) {
  const Long n = 50;
  std::vector<Double> x(n), y(n), sig(n, 0.5);
  for (Long i = 0; i < n; ++i)
    x[i] = 0.1 * i, y[i] = 1 + 2 * x[i] - 0.5 * x[i] * x[i] + 0.01 * std::sin(7.0 * i);
  const std::vector<Double> start{0.5, 0.5, 0.5};
  std::vector<Double> co, stddev;
  Double chi_square = 0;
  LeastSqX fit;
  fit.InitNew();
  auto reset = [&] { co = start, stddev.assign(3, -1.0), chi_square = -1.0; };
  auto run = [&] {
    return outcome_of([&] { return fit.FitData(n, 3, x, y, sig, {}, co, stddev, chi_square); });
  };
  reset();
  ASSERT_EQ(run(), 0);
  const std::vector<Double> want_co = co, want_stddev = stddev;
  const Double want_chi = chi_square;
  fail_each_allocation_in_turn(
      {"FitData",
       reset,
       run,
       {kOutOfMemory, -1, KESTRUM_LS_NO_MEMORY},
       [&](long outcome) {
         if (outcome != KESTRUM_LS_NO_MEMORY)
           return same_bits(co, start) && same_bits(stddev, {-1, -1, -1}) && chi_square == -1.0;
         return same_bits(co, start) && same_bits(stddev, {0, 0, 0}) && std::isnan(chi_square);
       },
       [&] { return same_bits(co, want_co) && same_bits(stddev, want_stddev) && chi_square == want_chi; }});
}

// encrypt traps the error: False, the text unchanged.
TEST(AllocationRefused, EncryptLeavesTheTextUnchanged) {
  const std::string plain = "a text long enough to need memory of its own: " + std::string(100, 'x');
  EncryptX cipher;
  cipher.InitNew();
  std::string text;
  auto reset = [&] { text = plain; };
  auto run = [&] { return outcome_of([&] { return cipher.encrypt(std::string("key"), text, True); }); };
  reset();
  ASSERT_EQ(run(), True);
  const std::string want = text;
  fail_each_allocation_in_turn(
      {"encrypt", reset, run, {False}, [&](long) { return text == plain; }, [&] { return text == want; }});
}

// The C interface: 7 with nothing made, stored or written.
TEST(AllocationRefused, TheCInterfaceMakesStoresAndWritesNothing) {
  ox_container* bag = nullptr;
  ASSERT_EQ(ox_container_create_standalone(&bag), 0);
  const ox_variant zero = {OX_VARIANT_INTEGER, 0.0, nullptr};
  const ox_variant note = {OX_VARIANT_STRING, 0.0, "a note that needs memory of its own, longer than SSO"};
  ASSERT_EQ(ox_container_write_property(bag, "kept", &note, &zero), 0);
  size_t length = 0;
  ASSERT_EQ(ox_container_save_buffer(bag, nullptr, 0, &length), 0);
  std::string saved(length + 1, '\0');
  ASSERT_EQ(ox_container_save_buffer(bag, saved.data(), saved.size(), &length), 0);
  saved.resize(length);
  auto bag_is = [&](const std::string& text) {
    size_t size = 0;
    std::string now(4096, '\0');
    return ox_container_save_buffer(bag, now.data(), now.size(), &size) == 0 && now.substr(0, size) == text;
  };
  const std::string other = "other\tLong\t5\n";

  ox_container* made = nullptr;
  ox_sortx* sorter = nullptr;
  std::string buffer;
  const std::vector<AllocationCase> cases = {
      {"ox_container_create_standalone",
       [&] { made = nullptr; },
       [&] { return long{ox_container_create_standalone(&made)}; },
       {err::out_of_memory},
       [&](long) { return made == nullptr; },
       [&] {
         ox_container_destroy(made);
         return true;
       }},
      {"ox_sortx_create",
       [&] { sorter = nullptr; },
       [&] { return long{ox_sortx_create(bag, &sorter)}; },
       {err::out_of_memory},
       [&](long) { return sorter == nullptr; },
       [&] {
         ox_sortx_destroy(sorter);
         return true;
       }},
      {"ox_container_write_property",
       [&] { ox_container_load_buffer(bag, saved.data(), saved.size()); },
       [&] { return long{ox_container_write_property(bag, "another property", &note, &zero)}; },
       {err::out_of_memory},
       [&](long) { return bag_is(saved); },
       [&] {
         ox_variant read = {OX_VARIANT_EMPTY, 0.0, nullptr};
         return ox_container_read_property(bag, "another property", &zero, &read) == 0 &&
                read.type == OX_VARIANT_STRING && std::strcmp(read.text, note.text) == 0;
       }},
      {"ox_container_load_buffer",
       [&] { ox_container_load_buffer(bag, saved.data(), saved.size()); },
       [&] { return long{ox_container_load_buffer(bag, other.data(), other.size())}; },
       {err::out_of_memory},
       [&](long) { return bag_is(saved); },
       [&] { return bag_is(other); }},
      {"ox_container_save_buffer",
       [&] {
         ox_container_load_buffer(bag, saved.data(), saved.size());
         buffer.assign(4096, '#');
       },
       [&] { return long{ox_container_save_buffer(bag, buffer.data(), buffer.size(), &length)}; },
       {err::out_of_memory},
       [&](long) { return buffer == std::string(4096, '#'); },
       [&] { return buffer.substr(0, length) == saved; }},
  };
  for (const AllocationCase& c : cases) fail_each_allocation_in_turn(c);
  ox_container_destroy(bag);
}

// A thread's first control makes the thread's container: refused, the
// construction raises 7 (C: 7, or NULL from ox_thread_container) and the
// next attempt makes it.
TEST(AllocationRefused, AThreadsFirstControlMakesItsContainerOrRaisesSeven) {
  std::string failures;
  std::thread([&] {
    for (long k = 0; k < 2; ++k) {
      testing::set_allocations_before_failure(k);
      const long outcome = outcome_of([] {
        SortX sorter;
        return 0;
      });
      const bool refused = testing::allocations_before_failure() < 0;
      testing::set_allocations_before_failure(-1);
      if (refused && outcome != kOutOfMemory) failures += "C++ allocation " + std::to_string(k) + "; ";
    }
    SortX sorter;
    sorter.SortOrder(1);
    if (&sorter.container() != &StandaloneContainer::for_thread()) failures += "not the thread's container; ";
  }).join();
  std::thread([&] {
    testing::set_allocations_before_failure(0);
    ox_container* refused = ox_thread_container();
    ox_sortx* sorter = nullptr;
    const int32_t created = ox_sortx_create(nullptr, &sorter);
    testing::set_allocations_before_failure(-1);
    if (refused != nullptr) failures += "a handle without memory; ";
    if (created != err::out_of_memory && created != 0)
      failures += "create gave " + std::to_string(created) + "; ";
    ox_sortx_destroy(sorter);
    if (ox_thread_container() == nullptr) failures += "no handle with memory; ";
    if (ox_container_clear_properties(ox_thread_container()) != 0) failures += "the handle does not work; ";
  }).join();
  EXPECT_EQ(failures, "");
}

/// How a child of the pool's first start ended: the refused allocation was
/// one of the call's own, one oneTBB made for itself, or past the call's last.
enum FirstStartEnd { kRefusedOwn = 0, kRefusedInsideTbb = 1, kPastTheLast = 2 };

/// The calls that start oneTBB's workers at their first use.
enum class Starter {
  pool_sort,       // a vector sort on liborvalisx's pool
  kestrum_direct,  // Kestrum's realft_threads called straight, as a C host does
};

/// In a fresh process: the starter's first call with its k-th allocation
/// refused, oneTBB's own included; the call completes or refuses with the
/// data as it was, the calls after it complete (a call that waits forever
/// ends the child by SIGALRM; after Kestrum's, its split transform too), and
/// where the refusal was the call's own,
/// oneTBB's workers run afterwards. Exits with how the refusal fell.
[[noreturn]] void exit_after_first_start_refused(Starter starter, long k) {
  ::alarm(30);
  const bool sorts = starter == Starter::pool_sort;
  const Values input =
      testing::random_values(sorts ? detail::sort::kParallelSortFrom + 333 : std::size_t{1} << 21, 7);
  Values done = input;
  if (sorts) {
    std::sort(done.begin(), done.end());
    set_max_threads(4);
  } else {
    testing::require(realft(done.data(), int32_t(done.size()), 2) == KESTRUM_OK, 20, "realft failed");
  }
  // The call's result: 1 when it completed, else its refusal.
  auto call = [&](Values& data) -> long {
    if (!sorts) {
      const int32_t status = realft_threads(data.data(), int32_t(data.size()), 2, 4);
      return status == KESTRUM_OK ? 1 : status;
    }
    return outcome_of([&] {
      SortX sorter;
      sorter.InitNew();
      return sorter.VectorSort_Double(std::span(data), Long(data.size())).to_integer();
    });
  };
  auto completed = [&](const Values& data) {
    return sorts ? data == done : testing::agree_to_rounding(data, done);
  };
  const std::set<long> refusals =
      sorts ? std::set<long>{-1, kOutOfMemory} : std::set<long>{KESTRUM_REALFT_NO_PLAN};
  Values data = input;
  testing::set_failing_inside_tbb(true);
  testing::set_allocations_before_failure(k);
  const long outcome = call(data);
  const bool reached = testing::allocations_before_failure() < 0;
  testing::set_allocations_before_failure(-1);
  testing::require(outcome == 1 ? completed(data) : refusals.count(outcome) == 1 && data == input, 10,
                   "the refused call neither completed nor left the data as it was");
  for (int again = 0; again < 3; ++again) {
    data = input;
    testing::require(call(data) == 1 && completed(data), 11, "a later call failed");
  }
  if (!sorts) {  // the split transform keeps to what the first call found too
    const std::size_t points = input.size() / 2;
    Values real(points), imaginary(points);
    for (std::size_t i = 0; i < points; ++i) real[i] = input[2 * i], imaginary[i] = input[2 * i + 1];
    testing::require(realft_split_threads(real.data(), imaginary.data(), int32_t(points), 2, 4) == KESTRUM_OK,
                     13, "a later split call failed");
    for (std::size_t i = 0; i < points; ++i) data[2 * i] = real[i], data[2 * i + 1] = imaginary[i];
    testing::require(completed(data), 13, "a later split call differs from realft");
  }
  cpu_set_t mask;
  testing::require(::sched_getaffinity(0, sizeof mask, &mask) == 0, 93, "no affinity mask");
  if (!reached) std::_Exit(kPastTheLast);
  const bool inside_tbb = testing::failed_inside_tbb();
  testing::require(inside_tbb || CPU_COUNT(&mask) == 1 || testing::process_threads() > 1, 12,
                   "an allocation refused outside oneTBB left its workers unstarted");
  std::_Exit(inside_tbb ? kRefusedInsideTbb : kRefusedOwn);
}

/// Runs starter's first call in a fresh process with each of its
/// allocations refused in turn, until one past its last.
void expect_every_first_start_refused_to_leave_later_calls_running(Starter starter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  cpu_set_t mask;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  int inside_tbb = 0;
  bool past_the_last = false;
  auto ended_well = [&](int status) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) > kPastTheLast) return false;
    inside_tbb += WEXITSTATUS(status) == kRefusedInsideTbb;
    past_the_last = WEXITSTATUS(status) == kPastTheLast;
    return true;
  };
  // The child runs the case of its own index only, whatever the loop's end.
  for (long k = 0; k < 1000 && !past_the_last; ++k) {
    SCOPED_TRACE(::testing::Message() << "allocation " << k);
    EXPECT_EXIT(exit_after_first_start_refused(starter, k), ended_well, "");
  }
  EXPECT_TRUE(past_the_last);
  // With a second core oneTBB's workers start, and its launch of one is among the refusals.
  if (CPU_COUNT(&mask) > 1) {
    EXPECT_GT(inside_tbb, 0);
  }
}

// oneTBB does not survive a failed allocation of its own while it launches
// a worker at its first start (the worker stays half-launched, and the next
// call entering its arena waited forever): the pool then runs every call on
// the calling thread.
TEST(AllocationRefused, ThePoolsFirstStartRefusedAtEachAllocationLeavesLaterCallsRunning) {
  expect_every_first_start_refused_to_leave_later_calls_running(Starter::pool_sort);
}

// The same for a C host calling Kestrum's threaded transforms straight: they
// are then realft's on the calling thread.
TEST(AllocationRefused, KestrumsFirstThreadedCallRefusedAtEachAllocationLeavesLaterCallsRunning) {
  expect_every_first_start_refused_to_leave_later_calls_running(Starter::kestrum_direct);
}

}  // namespace
}  // namespace orvalisx
