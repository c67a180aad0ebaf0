// The pool allowed but threads refused (RLIMIT_NPROC, as under a container's pids limit): every call
// completes.
#include <gtest/gtest.h>
#include <kestrum.h>
#include <oneapi/tbb/global_control.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "faults.hpp"
#include "fft/pooled_transform.hpp"
#include "orvalisx.h"
#include "orvalisx/fftx.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/threads.hpp"
#include "sort/parallel_sample_sort.hpp"
#include "testing/child_process.hpp"
#include "testing/random_values.hpp"

namespace orvalisx {
namespace {

using testing::agree_to_rounding;
using testing::process_threads;
using testing::random_values;
using testing::require;

/// Whether the child can be given a user of its own (as root), so that
/// RLIMIT_NPROC counts its threads alone; an ordinary user's other processes
/// count too, so there only no thread at all is exact.
bool can_change_user() { return ::geteuid() == 0; }

/// From here on at most extra threads can be started beside this one (as a
/// user of its own when the process can change user).
void refuse_threads_beyond(int extra) {
  const std::string refused = testing::limit_this_process(
      {.processes = static_cast<rlim_t>(1 + extra), .user = testing::ChildUser::own});
  require(refused.empty(), 90, refused.c_str());
}

bool same_bits(const std::vector<Double>& a, const std::vector<Double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Double)) == 0;
}

/// The work of one call of each kind, and its results.
struct Results {
  std::vector<Double> sorted, table, spectrum, real, imaginary, c_sorted;
};

Results run_calls(const std::vector<Double>& values, const std::vector<Double>& points) {
  Results out;
  SortX sorter;
  sorter.InitNew();
  sorter.is_c_code(True);
  out.sorted = values;
  require(sorter.VectorSort_Double(std::span(out.sorted), Long(values.size())).to_integer() == 1, 10,
          "VectorSort_Double failed");
  const auto rows = static_cast<Long>(values.size() / 2);
  out.table = values;
  require(sorter.ColumnSort_Double(std::span(out.table), rows, 2, 1) == 1, 11, "ColumnSort_Double failed");
  FFTX fft;
  fft.InitNew();
  out.spectrum = points;
  require(fft.FFT(std::span(out.spectrum), Long(points.size() / 2)) == 0, 12, "FFT failed");
  const auto half = static_cast<std::ptrdiff_t>(points.size() / 2);
  out.real.assign(points.begin(), points.begin() + half);
  out.imaginary.assign(points.begin() + half, points.end());
  require(fft.CFFT(std::span(out.real), std::span(out.imaginary), Long(half)) == 0, 13, "CFFT failed");
  ox_sortx* handle = nullptr;
  require(ox_sortx_create(nullptr, &handle) == 0, 14, "ox_sortx_create failed");
  out.c_sorted = values;
  int16_t result = 0;
  require(ox_sortx_VectorSort_Double(handle, out.c_sorted.data(), int32_t(values.size()), &result) == 0 &&
              result == 1,
          15, "ox_sortx_VectorSort_Double failed");
  ox_sortx_destroy(handle);
  return out;
}

/// In a child: the calls on one thread, then with threads allowed but at
/// most extra threads startable; exits 0 when every call completed with the
/// results of one thread (sorts: the same bits; transforms: to rounding, and
/// the same bits when no thread could start) and no more threads run.
[[noreturn]] void exit_after_calls_with_threads_refused(int extra, Long threads) {
  const std::size_t keys = 2 * detail::sort::kParallelSortFrom;
  const std::vector<Double> values = random_values(keys, 1);
  const std::vector<Double> points = random_values(2 * std::size_t(detail::fft::kParallelFftFrom), 2);
  const Results one = run_calls(values, points);
  require(process_threads() == 1, 20, "one thread started threads");
  // Asked before the child becomes a user of its own, after which it is no longer root.
  const bool own_user = can_change_user();
  refuse_threads_beyond(extra);
  set_max_threads(threads);
  std::FILE* captured = std::tmpfile();  // the host's standard error, where nothing may come
  require(captured != nullptr && ::dup2(::fileno(captured), 2) >= 0, 92, "no file for standard error");
  const Results many = run_calls(values, points);
  require(::lseek(::fileno(captured), 0, SEEK_END) == 0, 26, "the pool wrote on standard error");
  require(same_bits(many.sorted, one.sorted) && same_bits(many.c_sorted, one.sorted), 21,
          "vector sort bits differ");
  require(same_bits(many.table, one.table), 22, "column sort bits differ");
  const bool exact = extra == 0;
  for (auto [a, b] : {std::pair{&many.spectrum, &one.spectrum}, std::pair{&many.real, &one.real},
                      std::pair{&many.imaginary, &one.imaginary}})
    require(exact ? same_bits(*a, *b) : agree_to_rounding(*a, *b), 23, "transforms differ");
  // The pool runs one thread per allowed core at most, the caller's included.
  cpu_set_t mask;
  require(::sched_getaffinity(0, sizeof mask, &mask) == 0, 93, "no affinity mask");
  const int most = std::min(1 + extra, CPU_COUNT(&mask));
  require(process_threads() <= most, 24, "more threads than could be started");
  require(process_threads() == most || !own_user, 25, "the pool left startable threads unused");
  // Kestrum, told that the pool started oneTBB's workers, limited oneTBB no further.
  using oneapi::tbb::global_control;
  require(
      global_control::active_value(global_control::max_allowed_parallelism) == std::size_t(most) || !own_user,
      27, "oneTBB is limited below the threads that started");
  std::_Exit(0);
}

TEST(ThreadsRefused, CallsCompleteOnTheThreadsThatCanStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  struct Case {
    int extra;     // threads that can be started beside the calling one
    Long threads;  // the setting
  };
  for (Case c : {Case{0, 3}, Case{0, 8}, Case{2, 3}, Case{2, 8}, Case{5, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.extra << " startable, setting " << c.threads);
    if (c.extra > 0 && !can_change_user()) continue;  // an ordinary user's other processes count too
    EXPECT_EXIT(exit_after_calls_with_threads_refused(c.extra, c.threads), ::testing::ExitedWithCode(0), "");
  }
}

/// In a child: Kestrum's threaded transforms called straight, as a C host
/// would, before anything else started a thread, with at most extra threads
/// startable; exits 0 when both returned 0 with realft's results (to
/// rounding; the same bits when no thread could start, realft's own), the
/// process runs no more threads than could start, and nothing was written on
/// standard error.
[[noreturn]] void exit_after_direct_kestrum_calls(int extra) {
  const std::int32_t points = std::int32_t{1} << 20;
  const std::vector<Double> input = random_values(2 * std::size_t(points), 3);
  std::vector<Double> one = input;
  require(realft(one.data(), 2 * points, 2) == KESTRUM_OK, 30, "realft failed");
  refuse_threads_beyond(extra);
  std::FILE* captured = std::tmpfile();
  require(captured != nullptr && ::dup2(::fileno(captured), 2) >= 0, 92, "no file for standard error");
  std::vector<Double> many = input;
  require(realft_threads(many.data(), 2 * points, 2, 8) == KESTRUM_OK, 31, "realft_threads failed");
  std::vector<Double> real(static_cast<std::size_t>(points)), imaginary(static_cast<std::size_t>(points));
  for (std::size_t i = 0; i < real.size(); ++i) real[i] = input[2 * i], imaginary[i] = input[2 * i + 1];
  require(realft_split_threads(real.data(), imaginary.data(), points, 2, 8) == KESTRUM_OK, 32,
          "realft_split_threads failed");
  std::vector<Double> split(input.size());
  for (std::size_t i = 0; i < real.size(); ++i) split[2 * i] = real[i], split[2 * i + 1] = imaginary[i];
  require(::lseek(::fileno(captured), 0, SEEK_END) == 0, 36, "oneTBB wrote on standard error");
  const bool exact = extra == 0;
  require(exact ? same_bits(many, one) : agree_to_rounding(many, one), 33,
          "realft_threads differs from realft");
  require(exact ? same_bits(split, one) : agree_to_rounding(split, one), 34,
          "realft_split_threads differs from realft");
  cpu_set_t mask;
  require(::sched_getaffinity(0, sizeof mask, &mask) == 0, 93, "no affinity mask");
  require(process_threads() <= std::min(1 + extra, CPU_COUNT(&mask)), 35,
          "more threads than could be started");
  // The first call found the threads for the process: with none startable
  // now, a later call starts none and limits oneTBB no further.
  using oneapi::tbb::global_control;
  const std::size_t limit = global_control::active_value(global_control::max_allowed_parallelism);
  const int threads = process_threads();
  const rlimit none{1, 1};
  require(::setrlimit(RLIMIT_NPROC, &none) == 0, 91, "no thread limit");
  many = input;
  require(realft_threads(many.data(), 2 * points, 2, 8) == KESTRUM_OK, 37, "a later realft_threads failed");
  require(exact ? same_bits(many, one) : agree_to_rounding(many, one), 37,
          "a later realft_threads differs from realft");
  require(global_control::active_value(global_control::max_allowed_parallelism) == limit &&
              process_threads() == threads,
          38, "a later call started threads again");
  std::_Exit(0);
}

TEST(ThreadsRefused, KestrumsThreadedTransformsCalledStraightComplete) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  for (int extra : {0, 2}) {
    SCOPED_TRACE(::testing::Message() << extra << " startable");
    if (extra > 0 && !can_change_user()) continue;  // an ordinary user's other processes count too
    EXPECT_EXIT(exit_after_direct_kestrum_calls(extra), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace orvalisx
