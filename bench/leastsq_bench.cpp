// LeastSqX::FitData against Eigen's ColPivHouseholderQR, and nonlinear fits of StRD problems.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "orvalisx/leastsqx.hpp"
#include "strd_dataset.hpp"

namespace {

constexpr int kCoefficients = 4;

/// A cubic with deterministic noise and varying sigmas.
struct PolynomialData {
  explicit PolynomialData(int n) : x(n), y(n), sig(n) {
    for (int i = 0; i < n; ++i) {
      x[i] = -1.0 + 2.0 * i / (n - 1);
      y[i] = 0.5 - 1.5 * x[i] + 2.0 * x[i] * x[i] + 0.25 * x[i] * x[i] * x[i] + 0.01 * std::sin(37.0 * i);
      sig[i] = 1.0 + 0.1 * (i % 3);
    }
  }
  std::vector<double> x, y, sig;
};

/// Seconds taken by one call of f.
template <class F>
double seconds_of(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs one_fit per iteration, timing each, and reports the slowest call.
template <class F>
void steady_and_worst(benchmark::State& state, F one_fit) {
  double worst = 0.0;
  for (auto _ : state) worst = std::max(worst, seconds_of(one_fit));
  state.counters["worst_us"] = worst * 1e6;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// Times one_fit as the first call on a fresh thread (fresh per-thread fit
/// state and design storage), the thread's start excluded.
template <class F>
void first_call(benchmark::State& state, F one_fit) {
  for (auto _ : state) {
    double seconds = 0.0;
    std::thread([&] { seconds = seconds_of(one_fit); }).join();
    state.SetIterationTime(seconds);
  }
}

/// FitData with the built-in polynomial, from zero starting values.
struct FitDataCall {
  explicit FitDataCall(int n) : data(n) {}
  void operator()() {
    orvalisx::LeastSqX fitter;
    std::fill(co.begin(), co.end(), 0.0);
    if (fitter.FitData(static_cast<orvalisx::Long>(data.x.size()), kCoefficients, data.x, data.y, data.sig, {}, co,
                       stddev, chi_square) != 0)
      std::abort();
    benchmark::DoNotOptimize(co.data());
  }
  PolynomialData data;
  std::vector<double> co = std::vector<double>(kCoefficients), stddev = std::vector<double>(kCoefficients);
  double chi_square = 0.0;
};

/// Eigen's ColPivHouseholderQR on the same weighted design of powers, its
/// matrices and factorisation kept between calls as FitData keeps its own
/// (so that neither pays for fresh pages, whatever the allocator's state).
struct EigenOn {
  EigenOn(std::vector<double> x_values, std::vector<double> y_values, std::vector<double> sig_values, int m)
      : x(std::move(x_values)),
        y(std::move(y_values)),
        sig(std::move(sig_values)),
        m(m),
        a(static_cast<Eigen::Index>(x.size()), m),
        b(static_cast<Eigen::Index>(x.size())),
        qr(static_cast<Eigen::Index>(x.size()), m) {}
  void operator()() {
    const Eigen::Index n = static_cast<Eigen::Index>(x.size());
    for (Eigen::Index i = 0; i < n; ++i) {
      double power = 1.0 / sig[i];
      for (int k = 0; k < m; ++k, power *= x[i]) a(i, k) = power;
      b[i] = y[i] / sig[i];
    }
    qr.compute(a);
    solution = qr.solve(b);
    benchmark::DoNotOptimize(solution.data());
  }
  std::vector<double> x, y, sig;
  int m;
  Eigen::MatrixXd a;
  Eigen::VectorXd b, solution;
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr;
};

void BM_FitData_Polynomial(benchmark::State& state) {
  steady_and_worst(state, FitDataCall(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FitData_Polynomial)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Eigen_ColPivHouseholderQR(benchmark::State& state) {
  PolynomialData data(static_cast<int>(state.range(0)));
  steady_and_worst(state, EigenOn(data.x, data.y, data.sig, kCoefficients));
}
BENCHMARK(BM_Eigen_ColPivHouseholderQR)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FitData_Polynomial_FirstCall(benchmark::State& state) {
  first_call(state, FitDataCall(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FitData_Polynomial_FirstCall)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Eigen_ColPivHouseholderQR_FirstCall(benchmark::State& state) {
  // A first call makes its matrices: their allocation is timed.
  PolynomialData data(static_cast<int>(state.range(0)));
  first_call(state, [&data] { EigenOn(data.x, data.y, data.sig, kCoefficients)(); });
}
BENCHMARK(BM_Eigen_ColPivHouseholderQR_FirstCall)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// The abscissa ranges of the cubic benchmarks: range(1) picks one.
struct AbscissaRange {
  double from, to;
};
constexpr AbscissaRange kRanges[] = {{-1.0, 1.0}, {0.0, 10.0}, {0.0, 1000.0}};

/// Noisy data as a user's would be: one cubic, 1 + 2x - 3x^2 + 0.5x^3, over
/// each range (so the size of its terms and the spread of their columns
/// grow with the range), at sorted uniform random abscissas, with Gaussian
/// noise of the given sigmas (0.01, 0.015, 0.02 in turn).
struct NoisyCubic {
  NoisyCubic(int n, AbscissaRange range) : x(n), y(n), sig(n) {
    std::mt19937_64 generator(20261224);
    std::uniform_real_distribution<double> uniform(range.from, range.to);
    std::normal_distribution<double> normal;
    for (double& value : x) value = uniform(generator);
    std::sort(x.begin(), x.end());
    for (int i = 0; i < n; ++i) {
      const double t = x[i];
      sig[i] = 0.01 * (1.0 + 0.5 * (i % 3));
      y[i] = 1.0 + 2.0 * t - 3.0 * t * t + 0.5 * t * t * t + sig[i] * normal(generator);
    }
  }
  std::vector<double> x, y, sig;
};

/// FitData with the built-in polynomial on given data, from zero starts.
struct FitDataOn {
  FitDataOn(std::vector<double> x_values, std::vector<double> y_values, std::vector<double> sig_values, int m)
      : x(std::move(x_values)), y(std::move(y_values)), sig(std::move(sig_values)), co(m), stddev(m) {}
  void operator()() {
    orvalisx::LeastSqX fitter;
    std::fill(co.begin(), co.end(), 0.0);
    if (fitter.FitData(static_cast<orvalisx::Long>(x.size()), static_cast<orvalisx::Long>(co.size()), x, y,
                       sig, {}, co, stddev, chi_square) != 0)
      std::abort();
    benchmark::DoNotOptimize(co.data());
  }
  std::vector<double> x, y, sig, co, stddev;
  double chi_square = 0.0;
};

void cubic_ranges(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 100000})
    for (int range = 0; range < 3; ++range) b->Args({n, range});
  b->ArgNames({"n", "range"});
}

void BM_FitData_Cubic_Noisy(benchmark::State& state) {
  NoisyCubic data(static_cast<int>(state.range(0)), kRanges[state.range(1)]);
  steady_and_worst(state, FitDataOn(data.x, data.y, data.sig, kCoefficients));
}
BENCHMARK(BM_FitData_Cubic_Noisy)->Apply(cubic_ranges)->Unit(benchmark::kMicrosecond);

void BM_Eigen_ColPivHouseholderQR_Cubic_Noisy(benchmark::State& state) {
  NoisyCubic data(static_cast<int>(state.range(0)), kRanges[state.range(1)]);
  steady_and_worst(state, EigenOn(data.x, data.y, data.sig, kCoefficients));
}
BENCHMARK(BM_Eigen_ColPivHouseholderQR_Cubic_Noisy)->Apply(cubic_ranges)->Unit(benchmark::kMicrosecond);

/// The StRD folder: ORVALISX_STRD when set, else the one beside the source tree.
std::filesystem::path strd_folder() {
  if (const char* folder = std::getenv("ORVALISX_STRD")) return folder;
  return ORVALISX_DEFAULT_STRD_DIR;
}

template <class Model>
void fit_strd(benchmark::State& state, const char* name, std::size_t start, Model model) {
  strd::Dataset data;
  if (!strd::read_dataset(strd_folder() / "nonlinear" / (std::string(name) + ".dat"), data)) {
    state.SkipWithError("StRD dataset not found (set ORVALISX_STRD)");
    return;
  }
  const std::size_t n = data.y.size(), p = data.certified.size();
  std::vector<double> x(n), sig(n, 1.0), co(p), stddev(p), b(p);
  for (std::size_t i = 0; i < n; ++i) x[i] = data.predictors[i][0];
  orvalisx::LeastSqX fitter;
  fitter.InitNew();
  long evaluations = 0;
  orvalisx::UserFunc userfunc = [&] {
    ++evaluations;
    for (std::size_t k = 0; k < p; ++k) b[k] = fitter.getcoefficients(static_cast<orvalisx::Long>(k));
    fitter.yy(model(b, fitter.xx()));
  };
  double chi_square = 0.0;
  for (auto _ : state) {
    co = data.starts[start];
    evaluations = 0;
    if (fitter.FitData(static_cast<orvalisx::Long>(n), static_cast<orvalisx::Long>(p), x, data.y, sig, userfunc,
                       co, stddev, chi_square) != 0)
      state.SkipWithError("fit failed");
  }
  state.counters["model_evaluations"] = static_cast<double>(evaluations);
}

/// A linear StRD polynomial problem (one predictor, the built-in model) as
/// abscissas, ordinates, sigmas of 1 and the coefficient count; false when
/// the data is absent.
bool strd_polynomial(benchmark::State& state, const char* name, std::vector<double>& x,
                     std::vector<double>& y, int& m) {
  strd::Dataset data;
  if (!strd::read_dataset(strd_folder() / "linear" / (std::string(name) + ".dat"), data)) {
    state.SkipWithError("StRD dataset not found (set ORVALISX_STRD)");
    return false;
  }
  x.clear();
  for (const std::vector<double>& row : data.predictors) x.push_back(row[0]);
  y = data.y;
  m = static_cast<int>(data.certified.size());
  return true;
}

void BM_FitData_StRD(benchmark::State& state, const char* name) {
  std::vector<double> x, y;
  int m = 0;
  if (!strd_polynomial(state, name, x, y, m)) return;
  FitDataOn call(x, y, std::vector<double>(x.size(), 1.0), m);
  for (auto _ : state) call();
}

void BM_Eigen_ColPivHouseholderQR_StRD(benchmark::State& state, const char* name) {
  std::vector<double> x, y;
  int m = 0;
  if (!strd_polynomial(state, name, x, y, m)) return;
  EigenOn call(x, y, std::vector<double>(x.size(), 1.0), m);
  for (auto _ : state) call();
}

BENCHMARK_CAPTURE(BM_FitData_StRD, Pontius, "Pontius")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Eigen_ColPivHouseholderQR_StRD, Pontius, "Pontius")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FitData_StRD, Wampler4, "Wampler4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Eigen_ColPivHouseholderQR_StRD, Wampler4, "Wampler4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FitData_StRD, Filip, "Filip")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Eigen_ColPivHouseholderQR_StRD, Filip, "Filip")->Unit(benchmark::kMicrosecond);

void BM_FitData_Misra1a_Start2(benchmark::State& state) {
  fit_strd(state, "Misra1a", 1,
           [](const std::vector<double>& b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); });
}
BENCHMARK(BM_FitData_Misra1a_Start2)->Unit(benchmark::kMicrosecond);

void BM_FitData_MGH09_Start2(benchmark::State& state) {
  fit_strd(state, "MGH09", 1, [](const std::vector<double>& b, double x) {
    return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]);
  });
}
BENCHMARK(BM_FitData_MGH09_Start2)->Unit(benchmark::kMicrosecond);

}  // namespace
