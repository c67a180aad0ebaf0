// The sorts and transforms on the worker pool beside tbb::parallel_sort, std::sort(par), FFTW's threaded
// plans and one thread.
//
// Names end in /threads: "ours/8" is the library with set_max_threads(8),
// "ours/1" the same call on one thread. Sorts time only the sort of each
// iteration (manual time): the copy of the input is left out. Peers that take
// a thread count run inside a oneTBB arena of that many threads. FFTW's own
// threaded plans are measured first, before Kestrum routes FFTW's threads to
// oneTBB (which it does for the whole process at its first transform). The
// measured peers leave their wisdom in the process, until the wisdom peer
// replaces it with the file's: bench/scaling_table.sh runs ours without
// wisdom in a process of its own.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <oneapi/tbb/parallel_sort.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <execution>
#include <random>
#include <vector>

#include "kestrum.h"
#include "orvalisx/fftx.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/threads.hpp"

namespace {

using namespace orvalisx;

std::vector<Double> random_doubles(std::size_t n) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> value(0, 1e3);
  std::vector<Double> v(n);
  for (Double& x : v) x = value(rng);
  return v;
}

/// Times sort(work) on a fresh copy of input in each iteration.
template <class Sort>
void time_sorts(benchmark::State& state, const std::vector<Double>& input, Sort sort) {
  std::vector<Double> work(input.size());
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), work.begin());
    auto start = std::chrono::steady_clock::now();
    sort(work);
    auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work.data());
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

const std::vector<Double>& random_input(std::size_t n) {
  static std::size_t made = 0;
  static std::vector<Double> input;
  if (made != n) input = random_doubles(n), made = n;
  return input;
}

void BM_Parallel_VectorSort_Double_ours(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  set_max_threads(static_cast<Long>(state.range(1)));
  SortX s;
  s.InitNew();
  time_sorts(state, random_input(n),
             [&](std::vector<Double>& v) { s.VectorSort_Double(std::span(v), static_cast<Long>(v.size())); });
  set_max_threads(1);
}

void BM_Parallel_VectorSort_Double_tbb_parallel_sort(benchmark::State& state) {
  oneapi::tbb::task_arena arena(static_cast<int>(state.range(1)));
  time_sorts(state, random_input(static_cast<std::size_t>(state.range(0))), [&](std::vector<Double>& v) {
    arena.execute([&] { oneapi::tbb::parallel_sort(v.begin(), v.end()); });
  });
}

void BM_Parallel_VectorSort_Double_std_sort_par(benchmark::State& state) {
  oneapi::tbb::task_arena arena(static_cast<int>(state.range(1)));
  time_sorts(state, random_input(static_cast<std::size_t>(state.range(0))), [&](std::vector<Double>& v) {
    arena.execute([&] { std::sort(std::execution::par, v.begin(), v.end()); });
  });
}

void BM_Parallel_ColumnSort_Double_ours(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kCols = 4;
  set_max_threads(static_cast<Long>(state.range(1)));
  SortX s;
  s.InitNew();
  s.is_c_code(True);
  const std::vector<Double> input = random_doubles(rows * kCols);
  time_sorts(state, input, [&](std::vector<Double>& table) {
    s.ColumnSort_Double(std::span(table), static_cast<Long>(rows), kCols, 1);
  });
  set_max_threads(1);
}

/// In-place FFTW plans of n points on data from fftw_malloc.
struct FftwPeer {
  FftwPeer(int n, unsigned flags, int threads) : n(n), data(fftw_alloc_complex(static_cast<std::size_t>(n))) {
    fftw_init_threads();
    fftw_plan_with_nthreads(threads);
    fftw_set_timelimit(20.0);
    plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, flags);
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
    fftw_plan_with_nthreads(1);
    std::vector<Double> input = random_doubles(2 * static_cast<std::size_t>(n));
    std::memcpy(data, input.data(), input.size() * sizeof(Double));
  }
  ~FftwPeer() {
    if (plan != nullptr) fftw_destroy_plan(plan);
    fftw_free(data);
  }
  int n;
  fftw_complex* data;
  fftw_plan plan;
};

void run_fftw(benchmark::State& state, unsigned flags) {
  FftwPeer peer(static_cast<int>(state.range(0)), flags, static_cast<int>(state.range(1)));
  for (auto _ : state) {
    fftw_execute(peer.plan);
    benchmark::DoNotOptimize(peer.data);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_Parallel_FFT_fftw_measure(benchmark::State& state) { run_fftw(state, FFTW_MEASURE); }
void BM_Parallel_FFT_fftw_estimate(benchmark::State& state) { run_fftw(state, FFTW_ESTIMATE); }

/// Whether FFTW's wisdom is now that of the file ORVALISX_FFTW_WISDOM names
/// and nothing else (what the peers measured before is forgotten).
bool wisdom_of_the_file_only() {
  const char* file = std::getenv("ORVALISX_FFTW_WISDOM");
  if (file == nullptr) return false;
  fftw_init_threads();
  fftw_forget_wisdom();
  return fftw_import_wisdom_from_filename(file) != 0;
}

/// FFTW's own threads running the plan that ORVALISX_FFTW_WISDOM's file holds,
/// the plan ours runs: beside ours it times our execution of the same plan,
/// beside FFTW's MEASURE plan the file's choice of plan.
void BM_Parallel_FFT_fftw_wisdom(benchmark::State& state) {
  if (!wisdom_of_the_file_only()) {
    state.SkipWithError("ORVALISX_FFTW_WISDOM names no wisdom file FFTW accepts");
    return;
  }
  FftwPeer peer(static_cast<int>(state.range(0)), FFTW_WISDOM_ONLY | FFTW_MEASURE,
                static_cast<int>(state.range(1)));
  if (peer.plan == nullptr) {
    state.SkipWithError("the wisdom file holds no plan for this length and thread count");
    return;
  }
  for (auto _ : state) {
    fftw_execute(peer.plan);
    benchmark::DoNotOptimize(peer.data);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// FFTW's in-place split-array plan of n points on two arrays from fftw_malloc, as CFFT takes them.
struct FftwSplitPeer {
  FftwSplitPeer(int n, unsigned flags, int threads)
      : real(fftw_alloc_real(static_cast<std::size_t>(n))),
        imaginary(fftw_alloc_real(static_cast<std::size_t>(n))) {
    fftw_init_threads();
    fftw_plan_with_nthreads(threads);
    fftw_set_timelimit(20.0);
    fftw_iodim dimension{n, 1, 1};
    plan = fftw_plan_guru_split_dft(1, &dimension, 0, nullptr, real, imaginary, real, imaginary, flags);
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
    fftw_plan_with_nthreads(1);
    std::vector<Double> input = random_doubles(2 * static_cast<std::size_t>(n));
    std::copy(input.begin(), input.begin() + n, real);
    std::copy(input.begin() + n, input.end(), imaginary);
  }
  ~FftwSplitPeer() {
    fftw_destroy_plan(plan);
    fftw_free(real);
    fftw_free(imaginary);
  }
  double* real;
  double* imaginary;
  fftw_plan plan;
};

void run_fftw_split(benchmark::State& state, unsigned flags) {
  FftwSplitPeer peer(static_cast<int>(state.range(0)), flags, static_cast<int>(state.range(1)));
  for (auto _ : state) {
    fftw_execute(peer.plan);
    benchmark::DoNotOptimize(peer.real);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_Parallel_CFFT_fftw_split_measure(benchmark::State& state) { run_fftw_split(state, FFTW_MEASURE); }
void BM_Parallel_CFFT_fftw_split_estimate(benchmark::State& state) { run_fftw_split(state, FFTW_ESTIMATE); }

void BM_Parallel_FFT_ours(benchmark::State& state) {
  const auto n = static_cast<Long>(state.range(0));
  set_max_threads(static_cast<Long>(state.range(1)));
  FFTX fft;
  fft.InitNew();
  auto* data = static_cast<Double*>(fftw_malloc(sizeof(Double) * 2 * static_cast<std::size_t>(n)));
  std::vector<Double> input = random_doubles(2 * static_cast<std::size_t>(n));
  std::copy(input.begin(), input.end(), data);
  fft.FFT(*data, n);  // the plan is made at the first call
  for (auto _ : state) {
    fft.FFT(*data, n);
    benchmark::DoNotOptimize(data);
  }
  fftw_free(data);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  set_max_threads(1);
}

/// Kestrum's realft_threads called straight on data from fftw_malloc, every
/// call inside one arena of that many threads that the loop never leaves:
/// beside ours, which enters the pool's arena at each call, what entering
/// it costs; beside FFTW's own threads on the same plan, what oneTBB's loops do.
void BM_Parallel_FFT_kestrum_threads(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const auto threads = static_cast<int32_t>(state.range(1));
  const std::vector<Double> input = random_doubles(2 * static_cast<std::size_t>(n));
  auto* data = static_cast<Double*>(fftw_malloc(sizeof(Double) * input.size()));
  std::copy(input.begin(), input.end(), data);
  oneapi::tbb::task_arena arena(threads, 1);
  arena.execute([&] {
    realft_threads(data, 2 * n, 2, threads);  // the plan is made at the first call
    for (auto _ : state) benchmark::DoNotOptimize(realft_threads(data, 2 * n, 2, threads));
  });
  fftw_free(data);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// FFTX's CFFT of n points on two arrays from fftw_malloc, with set_max_threads(threads).
void BM_Parallel_CFFT_ours(benchmark::State& state) {
  const auto n = static_cast<Long>(state.range(0));
  set_max_threads(static_cast<Long>(state.range(1)));
  FFTX fft;
  fft.InitNew();
  auto* real = fftw_alloc_real(static_cast<std::size_t>(n));
  auto* imaginary = fftw_alloc_real(static_cast<std::size_t>(n));
  std::vector<Double> input = random_doubles(2 * static_cast<std::size_t>(n));
  std::copy(input.begin(), input.begin() + n, real);
  std::copy(input.begin() + n, input.end(), imaginary);
  fft.CFFT(*real, *imaginary, n);  // the plan is made at the first call
  for (auto _ : state) {
    fft.CFFT(*real, *imaginary, n);
    benchmark::DoNotOptimize(real);
  }
  fftw_free(real);
  fftw_free(imaginary);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  set_max_threads(1);
}

/// Kestrum's realft_split_threads called directly in an arena of that many
/// threads, at any length (threads 1: realft_split): where the pool starts to pay.
void BM_Parallel_CFFT_kestrum_split_threads(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const auto threads = static_cast<int32_t>(state.range(1));
  oneapi::tbb::task_arena arena(threads);
  std::vector<Double> real = random_doubles(static_cast<std::size_t>(n)), imaginary = real;
  for (auto _ : state) {
    int32_t status = 0;
    arena.execute([&] { status = realft_split_threads(real.data(), imaginary.data(), n, 2, threads); });
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The README's scaling table: these lengths and sizes at these thread counts
// (bench/scaling_table.sh runs every line of it and of the goals in one go).
constexpr int kTableThreads[] = {1, 2, 4, 8};
constexpr int kTableFft[] = {1 << 20, 1 << 22, 1 << 24};
constexpr int kTableSort[] = {10'000'000, 100'000'000};

void fftw_estimate_args(benchmark::internal::Benchmark* b) {
  for (int n : kTableFft)
    for (int threads : kTableThreads) b->Args({n, threads});
}
// One thread, and the goals' eight threads with four beside them for a machine of four free cores.
void fftw_measure_args(benchmark::internal::Benchmark* b) {
  for (int n : kTableFft) b->Args({n, 1})->Args({n, 4})->Args({n, 8});
}
// Below the transforms' thresholds (2^21 points) at 1 and 8 threads, and at
// the threshold at every count of the table: the pool never slower than one thread there.
void ours_fft_args(benchmark::internal::Benchmark* b) {
  fftw_estimate_args(b);
  for (int log_n = 18; log_n <= 20; ++log_n) b->Args({1 << log_n, 1})->Args({1 << log_n, 8});
  for (int threads : kTableThreads) b->Args({1 << 21, threads});
}
void ours_cfft_args(benchmark::internal::Benchmark* b) {
  fftw_estimate_args(b);
  for (int log_n = 17; log_n <= 19; ++log_n) b->Args({1 << log_n, 1})->Args({1 << log_n, 8});
  for (int threads : kTableThreads) b->Args({1 << 21, threads});
}
void cfft_threshold_args(benchmark::internal::Benchmark* b) {
  for (int log_n = 17; log_n <= 22; ++log_n) b->Args({1 << log_n, 1})->Args({1 << log_n, 8});
}
void ours_sort_args(benchmark::internal::Benchmark* b) {
  for (int n : kTableSort)
    for (int threads : kTableThreads) b->Args({n, threads});
  for (int log_n = 14; log_n <= 19; ++log_n) b->Args({1 << log_n, 1})->Args({1 << log_n, 8});
}
void peer_sort_args(benchmark::internal::Benchmark* b) {
  for (int n : kTableSort) b->Args({n, 4})->Args({n, 8});
}
void column_sort_args(benchmark::internal::Benchmark* b) {
  for (int threads : kTableThreads) b->Args({10'000'000, threads});
  b->Args({1 << 17, 8})->Args({1 << 17, 1});
}

}  // namespace

// FFTW's own threads first (see above).
BENCHMARK(BM_Parallel_FFT_fftw_measure)->Apply(fftw_measure_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parallel_FFT_fftw_estimate)->Apply(fftw_estimate_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parallel_FFT_fftw_wisdom)->Apply(fftw_measure_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parallel_CFFT_fftw_split_measure)->Apply(fftw_measure_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parallel_CFFT_fftw_split_estimate)->Apply(fftw_estimate_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parallel_FFT_ours)->Apply(ours_fft_args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parallel_CFFT_ours)->Apply(ours_cfft_args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parallel_FFT_kestrum_threads)->Apply(fftw_measure_args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parallel_CFFT_kestrum_split_threads)->Apply(cfft_threshold_args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parallel_VectorSort_Double_ours)
    ->Apply(ours_sort_args)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parallel_VectorSort_Double_tbb_parallel_sort)
    ->Apply(peer_sort_args)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parallel_VectorSort_Double_std_sort_par)
    ->Args({100'000'000, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parallel_ColumnSort_Double_ours)
    ->Apply(column_sort_args)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
