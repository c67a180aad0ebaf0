// The worker pool as a host sees it: it writes nothing on the host's standard error, whatever the setting.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "fft/pooled_transform.hpp"
#include "orvalisx/fftx.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/threads.hpp"
#include "sort/parallel_sample_sort.hpp"

namespace orvalisx {
namespace {

/// The threads of this process, from /proc.
int process_threads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

/// In a child allowed two cores: sorts and a transform on the pool with a
/// setting of threads; exits 0 when the pool ran on both cores (one worker
/// beside the caller) and nothing reached standard error, 3 (with what did)
/// when something did, 4 when the pool had another count of threads.
[[noreturn]] void exit_after_pool_calls_on_two_cores(Long threads) {
  cpu_set_t mask;
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) std::_Exit(90);
  cpu_set_t two;
  CPU_ZERO(&two);
  int kept = 0;  // two cores, or the one a single-core machine has
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
    if (CPU_ISSET(cpu, &mask)) CPU_SET(cpu, &two), ++kept;
  if (::sched_setaffinity(0, sizeof two, &two) != 0) std::_Exit(91);
  std::FILE* captured = std::tmpfile();
  const int host_stderr = ::dup(2);
  if (captured == nullptr || host_stderr < 0 || ::dup2(::fileno(captured), 2) < 0) std::_Exit(92);

  set_max_threads(threads);
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<Double> keys(detail::sort::kParallelSortFrom),
      points(2 * std::size_t(detail::fft::kParallelFftFrom));
  for (Double& x : keys) x = uniform(rng);
  for (Double& x : points) x = uniform(rng);
  SortX sorter;
  sorter.InitNew();
  sorter.VectorSort_Double(std::span(keys), Long(keys.size()));
  FFTX fft;
  fft.InitNew();
  fft.FFT(std::span(points), detail::fft::kParallelFftFrom);

  std::fflush(stderr);
  ::dup2(host_stderr, 2);
  if (process_threads() != kept) std::_Exit(4);
  if (::lseek(::fileno(captured), 0, SEEK_END) == 0) std::_Exit(0);
  std::rewind(captured);
  for (int c; (c = std::fgetc(captured)) != EOF;) std::fputc(c, stderr);
  std::_Exit(3);
}

TEST(WorkerPool, RunsOneThreadPerAllowedCoreAndWritesNothingWhenTheSettingExceedsThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: oneTBB reads the cores once
  for (Long threads : {2, 8, 256})
    EXPECT_EXIT(exit_after_pool_calls_on_two_cores(threads), ::testing::ExitedWithCode(0), "") << threads;
}

}  // namespace
}  // namespace orvalisx
