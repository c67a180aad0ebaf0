// SigProcX per-sample filters and the spline query, each beside a plain loop of the same arithmetic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <random>
#include <vector>

#include "orvalisx/sigprocx.hpp"

namespace {

using namespace orvalisx;

constexpr std::size_t kBlock = 4096;  // samples per benchmark iteration

std::vector<double> signal(std::size_t n, unsigned seed = 3) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& e : v) e = d(rng);
  return v;
}

void per_sample(benchmark::State& state, std::size_t samples_per_iteration) {
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(samples_per_iteration), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Quiet : StandaloneContainer {
  Quiet() { set_message_sink([](std::string_view) {}); }
};

void BM_IIR_Filter(benchmark::State& state) {
  Quiet host;
  SigProcX s(host);
  s.InitNew();
  const std::vector<double> in = signal(kBlock);
  std::vector<double> low(kBlock), high(kBlock);
  s.IIR_Filter(True, in[0], 50, 1000, low[0], high[0]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) s.IIR_Filter(False, in[i], 50, 1000, low[i], high[i]);
    benchmark::DoNotOptimize(low.data());
  }
  per_sample(state, kBlock);
}

void BM_IIR_plain(benchmark::State& state) {
  const std::vector<double> in = signal(kBlock);
  std::vector<double> low(kBlock), high(kBlock);
  const double w = (2 * 3.14152927 * 50) / 1000, b = std::cos(w) / (std::sin(w) + 1), a = (1 - b) / 2;
  double previous_low = in[0], previous_in = in[0];
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      low[i] = previous_low * b + (previous_in + in[i]) * a;
      high[i] = in[i] - low[i];
      previous_low = low[i];
      previous_in = in[i];
    }
    benchmark::DoNotOptimize(low.data());
  }
  per_sample(state, kBlock);
}

void BM_Data(benchmark::State& state) {
  Quiet host;
  SigProcX s(host);
  s.InitNew();
  s.Low_pass_kernal(20);
  s.High_pass_kernal(3);
  const std::vector<double> in = signal(kBlock);
  std::vector<double> low(kBlock), mid(kBlock), high(kBlock);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) s.Data(in[i], low[i], mid[i], high[i]);
    benchmark::DoNotOptimize(low.data());
  }
  per_sample(state, kBlock);
}

void BM_Data_plain(benchmark::State& state) {
  const std::vector<double> in = signal(kBlock);
  std::vector<double> low(kBlock), mid(kBlock), high(kBlock);
  const double kl = 20, kh = 3;
  double l = 0, h = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      l = (kl * l + in[i]) / (kl + 1);
      h = (kh * h + in[i]) / (kh + 1);
      low[i] = l;
      high[i] = in[i] - h;
      mid[i] = h - l;
    }
    benchmark::DoNotOptimize(low.data());
  }
  per_sample(state, kBlock);
}

void BM_alpha_beta(benchmark::State& state) {
  Quiet host;
  SigProcX s(host);
  s.InitNew();
  s.Alpha_Gain(0.4);
  s.Beta_Gain(0.05);
  const std::vector<double> in = signal(kBlock);
  std::vector<double> alpha(kBlock), beta(kBlock);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) s.alpha_beta(in[i], alpha[i], beta[i]);
    benchmark::DoNotOptimize(alpha.data());
  }
  per_sample(state, kBlock);
}

void BM_alpha_beta_plain(benchmark::State& state) {
  const std::vector<double> in = signal(kBlock);
  std::vector<double> alpha(kBlock), beta(kBlock);
  const double a = 0.4, b = 0.05;
  double estimate = 0, rate = 0, previous = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      const double measured = in[i] - previous;
      previous = in[i];
      estimate = (rate + estimate) * (1 - a) + a * in[i];
      rate = rate * (1 - b) + b * measured;
      alpha[i] = estimate;
      beta[i] = rate;
    }
    benchmark::DoNotOptimize(alpha.data());
  }
  per_sample(state, kBlock);
}

/// The tracker's arithmetic in a call the compiler may not inline, its state
/// in memory as a member's is: the floor of any member call.
struct TrackerInMemory {
  double estimate = 0, rate = 0, previous = 0;
};
[[gnu::noinline]] long alpha_beta_out_of_line(TrackerInMemory& t, double a, double b, double x, double& alpha,
                                              double& beta) {
  const double measured = x - t.previous;
  t.previous = x;
  t.estimate = (t.rate + t.estimate) * (1 - a) + a * x;
  t.rate = t.rate * (1 - b) + b * measured;
  alpha = t.estimate;
  beta = t.rate;
  return 0;
}

void BM_alpha_beta_call_floor(benchmark::State& state) {
  const std::vector<double> in = signal(kBlock);
  std::vector<double> alpha(kBlock), beta(kBlock);
  TrackerInMemory t;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(alpha_beta_out_of_line(t, 0.4, 0.05, in[i], alpha[i], beta[i]));
    benchmark::DoNotOptimize(alpha.data());
  }
  per_sample(state, kBlock);
}

/// IIR_Filter off its fastest path: samples beyond the bound under which no
/// result can fault (judged by their values after one MXCSR read), and the
/// same with the host rounding towards zero (every result tested, as the
/// definition reads).
void BM_IIR_Filter_off_the_fast_path(benchmark::State& state) {
  const bool round_towards_zero = state.range(0) != 0;
  Quiet host;
  SigProcX s(host);
  s.InitNew();
  std::vector<double> in = signal(kBlock);
  for (double& v : in) v *= 1e100;
  std::vector<double> low(kBlock), high(kBlock);
  s.IIR_Filter(True, in[0], 50, 1000, low[0], high[0]);
  if (round_towards_zero) std::fesetround(FE_TOWARDZERO);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) s.IIR_Filter(False, in[i], 50, 1000, low[i], high[i]);
    benchmark::DoNotOptimize(low.data());
  }
  std::fesetround(FE_TONEAREST);
  per_sample(state, kBlock);
  state.SetLabel(round_towards_zero ? "samples near 1e100, host rounds towards zero: stepwise"
                                    : "samples near 1e100: judged");
}

void BM_FIR_Filter(benchmark::State& state) {
  const auto n = static_cast<Long>(state.range(0));
  Quiet host;
  SigProcX s(host);
  s.InitNew();
  const std::vector<double> weights = signal(static_cast<std::size_t>(n), 5);
  const std::vector<double> in = signal(kBlock);
  std::vector<double> out(kBlock);
  s.FIR_Filter(True, 0, n, weights[0], out[0]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(s.FIR_Filter(False, in[i], n, weights[0], out[i]));
    benchmark::DoNotOptimize(out.data());
  }
  per_sample(state, kBlock);
}

void BM_FIR_plain(benchmark::State& state) {
  const auto n = static_cast<long>(state.range(0));
  const std::vector<double> kernel = signal(static_cast<std::size_t>(n), 5);
  double weight_sum = 0;
  for (double k : kernel) weight_sum += k;
  const std::vector<double> in = signal(kBlock);
  std::vector<double> out(kBlock), ring(static_cast<std::size_t>(2 * n));
  long position = 0;
  for (auto _ : state) {
    for (std::size_t s = 0; s < kBlock; ++s) {
      ring[static_cast<std::size_t>(position)] = in[s];
      if (++position > 2 * n - 1) position = 0;
      double y = 0;
      for (long i = 0; i < n; ++i) {
        long j = position + i;
        if (j > 2 * n - 1) j -= 2 * n;
        long k = position - i;
        if (k < 0) k += 2 * n;
        y = (ring[static_cast<std::size_t>(j)] * kernel[static_cast<std::size_t>(i)] + y) +
            ring[static_cast<std::size_t>(k)] * kernel[static_cast<std::size_t>(i)];
      }
      out[s] = y / weight_sum;
    }
    benchmark::DoNotOptimize(out.data());
  }
  per_sample(state, kBlock);
}

struct SplineData {
  std::vector<double> x, y, s, queries;
};

SplineData spline_data(std::size_t n) {
  SplineData d;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(0.1, 1.0);
  double at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    at += u(rng);
    d.x.push_back(at);
    d.y.push_back(std::sin(at));
  }
  std::uniform_real_distribution<double> q(d.x.front(), d.x.back());
  for (int i = 0; i < 256; ++i) d.queries.push_back(q(rng));
  return d;
}

void BM_Spline_interpolate(benchmark::State& state) {
  const auto n = static_cast<Long>(state.range(0));
  const SplineData d = spline_data(static_cast<std::size_t>(n));
  Quiet host;
  SigProcX s(host);
  s.InitNew();
  s.Spline_interpolate(True, n, d.x[0], d.y[0], d.queries[0]);
  for (auto _ : state)
    for (double q : d.queries) benchmark::DoNotOptimize(s.Spline_interpolate(False, n, d.x[0], d.y[0], q));
  per_sample(state, d.queries.size());
}

void BM_Spline_binary_search(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  SplineData d = spline_data(n);
  // The same natural spline's second derivatives.
  std::vector<double> u(n);
  d.s.assign(n, 0.0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double sig = (d.x[i] - d.x[i - 1]) / (d.x[i + 1] - d.x[i - 1]);
    const double p = sig * d.s[i - 1] + 2;
    d.s[i] = (sig - 1) / p;
    u[i] = (d.y[i + 1] - d.y[i]) / (d.x[i + 1] - d.x[i]) - (d.y[i] - d.y[i - 1]) / (d.x[i] - d.x[i - 1]);
    u[i] = (6 * u[i] / (d.x[i + 1] - d.x[i - 1]) - sig * u[i - 1]) / p;
  }
  for (std::size_t k = n - 1; k-- > 0;) d.s[k] = d.s[k + 1] * d.s[k] + u[k];
  for (auto _ : state) {
    for (double q : d.queries) {
      auto hi = static_cast<std::size_t>(std::lower_bound(d.x.begin() + 1, d.x.end() - 1, q) - d.x.begin());
      const std::size_t lo = hi - 1;
      const double h = d.x[hi] - d.x[lo], a = (d.x[hi] - q) / h, b = (q - d.x[lo]) / h;
      benchmark::DoNotOptimize(d.y[lo] * a + d.y[hi] * b +
                               ((std::pow(a, 3.0) - a) * d.s[lo] + (std::pow(b, 3.0) - b) * d.s[hi]) *
                                   std::pow(h, 2.0) / 6.0);
    }
  }
  per_sample(state, d.queries.size());
}

BENCHMARK(BM_IIR_Filter)->Name("SigProcX/IIR_Filter");
BENCHMARK(BM_IIR_plain)->Name("SigProcX/IIR_plain_loop");
BENCHMARK(BM_Data)->Name("SigProcX/Data");
BENCHMARK(BM_Data_plain)->Name("SigProcX/Data_plain_loop");
BENCHMARK(BM_alpha_beta)->Name("SigProcX/alpha_beta");
BENCHMARK(BM_alpha_beta_plain)->Name("SigProcX/alpha_beta_plain_loop");
BENCHMARK(BM_alpha_beta_call_floor)->Name("SigProcX/alpha_beta_out_of_line_call_no_guard");
BENCHMARK(BM_IIR_Filter_off_the_fast_path)->Name("SigProcX/IIR_Filter_off_the_fast_path")->Arg(0)->Arg(1);
BENCHMARK(BM_FIR_Filter)->Name("SigProcX/FIR_Filter")->Arg(16)->Arg(256);
BENCHMARK(BM_FIR_plain)->Name("SigProcX/FIR_plain_loop")->Arg(16)->Arg(256);
BENCHMARK(BM_Spline_interpolate)->Name("SigProcX/Spline_interpolate")->Arg(1000)->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spline_binary_search)->Name("SigProcX/Spline_binary_search")->Arg(1000)->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
