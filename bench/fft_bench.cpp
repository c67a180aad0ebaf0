// FFTX's transforms and Kestrum's realft beside FFTW's own execute, and the first 100 calls of a length.
//
// Steady state: run once as it is (no wisdom: Kestrum serves FFTW_ESTIMATE plans; compare with
// fft/FFTW_estimate) and once with ORVALISX_FFTW_WISDOM naming wisdom for the lengths (made by
// `orvalisx fft-wisdom`; compare with fft/FFTW_measure, planned after Kestrum, so it finds the same
// wisdom). Each length's FFTW_ESTIMATE peers are planned before Kestrum's first call of it and its
// FFTW_MEASURE peers after, so that measuring here never hands Kestrum wisdom it was not given.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kestrum.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "orvalisx/fftx.hpp"
#include "testing/random_values.hpp"

extern char** environ;

namespace {

using namespace orvalisx;
using orvalisx::testing::random_values;

constexpr Long kLengths[] = {1 << 10, 1 << 16, 1 << 20, 1000, 100000, 65521};

// Calls before timing, so that the first call's planning is not part of the steady state.
constexpr int kWarmUpCalls = 4;

// Repeated forward transforms grow the data by about sqrt(n) per call; every
// kRefreshEvery calls the input is restored, untimed, so it stays finite.
constexpr int kRefreshEvery = 32;

/// Every benchmark's data in memory aligned alike (FFTW's allocator), so
/// that no transform is favoured by the placement of its buffer.
class Buffer {
 public:
  explicit Buffer(const std::vector<double>& values)
      : data_(static_cast<double*>(fftw_malloc(sizeof(double) * values.size()))), source_(&values) {
    restore();
  }
  ~Buffer() { fftw_free(data_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  double* data() const { return data_; }
  void restore() { std::copy(source_->begin(), source_->end(), data_); }

 private:
  double* data_;
  const std::vector<double>* source_;
};

/// Runs transform once per iteration on buffers that refresh() restores now and then.
template <class Transform, class Refresh>
void time_transform(benchmark::State& state, Long n, Transform transform, Refresh refresh) {
  refresh();
  for (int call = 0; call < kWarmUpCalls; ++call) transform();
  refresh();
  int calls = 0;
  for (auto _ : state) {
    transform();
    benchmark::ClobberMemory();
    if (++calls == kRefreshEvery) {
      state.PauseTiming();
      refresh();
      calls = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

/// FFTW's in-place plan of the given kind, executed on interleaved data.
template <unsigned kFlags>
void fftw_interleaved(benchmark::State& state, Long n) {
  const std::vector<double> input = random_values(2 * n, 1);
  Buffer data(input);
  auto* points = reinterpret_cast<fftw_complex*>(data.data());
  fftw_plan plan = fftw_plan_dft_1d(n, points, points, FFTW_FORWARD, kFlags);
  time_transform(state, n, [&] { fftw_execute_dft(plan, points, points); }, [&] { data.restore(); });
  fftw_destroy_plan(plan);
}

/// FFTW's in-place split-array (guru) plan of the given kind, on two arrays as CFFT takes them.
template <unsigned kFlags>
void fftw_split(benchmark::State& state, Long n) {
  const std::vector<double> real_input = random_values(n, 1), imaginary_input = random_values(n, 2);
  Buffer real(real_input), imaginary(imaginary_input);
  fftw_iodim dimension{static_cast<int>(n), 1, 1};
  fftw_plan plan = fftw_plan_guru_split_dft(1, &dimension, 0, nullptr, real.data(), imaginary.data(), real.data(),
                                            imaginary.data(), kFlags);
  time_transform(state, n, [&] { fftw_execute_split_dft(plan, real.data(), imaginary.data(), real.data(), imaginary.data()); },
                 [&] {
                   real.restore();
                   imaginary.restore();
                 });
  fftw_destroy_plan(plan);
}

void kestrum_realft(benchmark::State& state, Long n) {
  const std::vector<double> input = random_values(2 * n, 1);
  Buffer data(input);
  time_transform(state, n, [&] { benchmark::DoNotOptimize(realft(data.data(), 2 * n, 2)); },
                 [&] { data.restore(); });
}

template <Boolean kWindow>
void fftx_fft(benchmark::State& state, Long n) {
  const std::vector<double> input = random_values(2 * n, 1);
  Buffer data(input);
  FFTX fft;
  fft.InitNew();
  fft.Window_Welch(kWindow);
  time_transform(state, n, [&] { benchmark::DoNotOptimize(fft.FFT(*data.data(), n)); },
                 [&] { data.restore(); });
}

template <bool kInverse>
void fftx_cfft(benchmark::State& state, Long n) {
  const std::vector<double> real_input = random_values(n, 1), imaginary_input = random_values(n, 2);
  Buffer real(real_input), imaginary(imaginary_input);
  FFTX fft;
  fft.InitNew();
  time_transform(state, n,
                 [&] {
                   benchmark::DoNotOptimize(kInverse ? fft.ICFFT(*real.data(), *imaginary.data(), n)
                                                     : fft.CFFT(*real.data(), *imaginary.data(), n));
                 },
                 [&] {
                   real.restore();
                   imaginary.restore();
                 });
}

/// Runs FFT_FIRST_CALLS_PROGRAM with args and environment additions; its
/// standard output, or nullopt when it failed.
std::optional<std::string> run_child(const std::vector<std::string>& args, const std::vector<std::string>& settings) {
  std::vector<std::string> environment(settings);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (text.rfind("ORVALISX_FFT_PLANNER=", 0) != 0 && text.rfind("ORVALISX_FFTW_WISDOM=", 0) != 0)
      environment.push_back(text);
  }
  std::vector<char*> argv{const_cast<char*>(FFT_FIRST_CALLS_PROGRAM)}, envp;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t child;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  std::string output;
  char chunk[256];
  for (ssize_t got; spawned == 0 && (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) output.append(chunk, got);
  ::close(pipe_ends[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return output;
}

/// The first 100 calls of FFTX::FFT for n in a fresh process under a planner
/// policy ("wisdom+file": the default policy with FFTW_MEASURE wisdom for n
/// in ORVALISX_FFTW_WISDOM). The time shown is the worst of calls 2 to 100;
/// counters: the first call and the worst over the first, in microseconds.
void first_hundred_calls(benchmark::State& state, std::string policy, Long n) {
  std::vector<std::string> settings;
  std::string wisdom_file = "/tmp/orvalisx_fft_bench_" + std::to_string(::getpid()) + ".wisdom";
  if (policy == "wisdom+file") {
    if (!run_child({"--wisdom", wisdom_file, std::to_string(n)}, {})) {
      state.SkipWithError("fft_first_calls could not write wisdom");
      return;
    }
    settings = {"ORVALISX_FFT_PLANNER=wisdom", "ORVALISX_FFTW_WISDOM=" + wisdom_file};
  } else {
    settings = {"ORVALISX_FFT_PLANNER=" + policy};
  }
  double first = 0, worst = 0, median = 0;
  for (auto _ : state) {
    std::optional<std::string> output = run_child({std::to_string(n)}, settings);
    if (!output || std::sscanf(output->c_str(), "first %lf worst %lf median %lf", &first, &worst, &median) != 3) {
      state.SkipWithError("fft_first_calls failed");
      break;
    }
    state.SetIterationTime(worst * 1e-6);
  }
  std::remove(wisdom_file.c_str());
  state.counters["first_us"] = first;
  state.counters["median_us"] = median;
  state.counters["worst_over_first"] = first > 0 ? worst / first : 0;
}

/// Registers each length's benchmarks side by side, in the order the file's header explains.
const bool registered = [] {
  using Benchmark = void (*)(benchmark::State&, Long);
  const std::pair<const char*, Benchmark> kinds[] = {
      {"fft/FFTW_estimate", fftw_interleaved<FFTW_ESTIMATE>},
      {"fft/FFTW_split_estimate", fftw_split<FFTW_ESTIMATE>},
      {"fft/kestrum_realft", kestrum_realft},
      {"fft/FFTX_FFT", fftx_fft<False>},
      {"fft/FFTX_FFT_window", fftx_fft<True>},
      {"fft/FFTX_CFFT", fftx_cfft<false>},
      {"fft/FFTX_ICFFT", fftx_cfft<true>},
      {"fft/FFTW_measure", fftw_interleaved<FFTW_MEASURE>},
      {"fft/FFTW_split_measure", fftw_split<FFTW_MEASURE>}};
  for (Long n : kLengths)
    for (auto [name, run] : kinds)
      benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(n)).c_str(), run, n)
          ->Unit(benchmark::kMicrosecond);
  for (const char* policy : {"estimate", "wisdom", "wisdom+file", "measure"})
    for (Long n : {1000, 65536, 65521})
      benchmark::RegisterBenchmark((std::string("fft/first_100_calls/") + policy + "/" + std::to_string(n)).c_str(),
                                   first_hundred_calls, policy, n)
          ->Unit(benchmark::kMicrosecond)
          ->UseManualTime()
          ->Iterations(1);
  return true;
}();

}  // namespace
