// FFTX's transforms and Kestrum's realft beside FFTW's execute on a plan measured once.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kestrum.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "orvalisx/fftx.hpp"

namespace {

using namespace orvalisx;

constexpr Long kLengths[] = {1 << 10, 1 << 16, 1 << 20, 1000, 100000, 65521};

// Calls before timing: enough for Kestrum to have replaced its first plan by a measured one.
constexpr int kWarmUpCalls = 24;

// Repeated forward transforms grow the data by about sqrt(n) per call; every
// kRefreshEvery calls the input is restored, untimed, so it stays finite.
constexpr int kRefreshEvery = 32;

std::vector<double> random_values(std::size_t count, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& value : values) value = uniform(generator);
  return values;
}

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

void fftw_execute_measured(benchmark::State& state, Long n) {
  const std::vector<double> input = random_values(2 * n, 1);
  Buffer data(input);
  auto* points = reinterpret_cast<fftw_complex*>(data.data());
  fftw_plan plan = fftw_plan_dft_1d(n, points, points, FFTW_FORWARD, FFTW_MEASURE);
  time_transform(state, n, [&] { fftw_execute_dft(plan, points, points); }, [&] { data.restore(); });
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

void fftx_cfft(benchmark::State& state, Long n) {
  const std::vector<double> real_input = random_values(n, 1), imaginary_input = random_values(n, 2);
  Buffer real(real_input), imaginary(imaginary_input);
  FFTX fft;
  fft.InitNew();
  time_transform(state, n, [&] { benchmark::DoNotOptimize(fft.CFFT(*real.data(), *imaginary.data(), n)); },
                 [&] {
                   real.restore();
                   imaginary.restore();
                 });
}

/// Registers each length's benchmarks side by side, FFTW first.
const bool registered = [] {
  using Benchmark = void (*)(benchmark::State&, Long);
  const std::pair<const char*, Benchmark> kinds[] = {
      {"fft/FFTW_execute", fftw_execute_measured}, {"fft/kestrum_realft", kestrum_realft},
      {"fft/FFTX_FFT", fftx_fft<False>},           {"fft/FFTX_FFT_window", fftx_fft<True>},
      {"fft/FFTX_CFFT", fftx_cfft}};
  for (Long n : kLengths)
    for (auto [name, run] : kinds)
      benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(n)).c_str(), run, n)
          ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
