// SigProcX per-sample filters and the spline query, each beside a plain loop of the same arithmetic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "kestrum.h"
#include "orvalisx/sigprocx.hpp"
#include "testing/random_values.hpp"

namespace {

using namespace orvalisx;

constexpr std::size_t kBlock = 4096;  // samples per benchmark iteration

std::vector<double> signal(std::size_t n, unsigned seed = 3) {
  return orvalisx::testing::random_values<std::mt19937>(n, seed);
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

constexpr double kAlpha = 0.4, kBeta = 0.05;  // the gains of the tracker benchmarks

/// One block of alpha_beta calls on a tracker of those gains.
void alpha_beta_block(SigProcX& s, const std::vector<double>& in, std::vector<double>& alpha,
                      std::vector<double>& beta) {
  for (std::size_t i = 0; i < in.size(); ++i) s.alpha_beta(in[i], alpha[i], beta[i]);
}

void BM_alpha_beta(benchmark::State& state) {
  Quiet host;
  SigProcX s(host);
  s.InitNew();
  s.Alpha_Gain(kAlpha);
  s.Beta_Gain(kBeta);
  const std::vector<double> in = signal(kBlock);
  std::vector<double> alpha(kBlock), beta(kBlock);
  for (auto _ : state) {
    alpha_beta_block(s, in, alpha, beta);
    benchmark::DoNotOptimize(alpha.data());
  }
  per_sample(state, kBlock);
}

/// The tracker's state, as the member keeps it.
struct TrackerInMemory {
  double estimate = 0, rate = 0, previous = 0, measured = 0;
};

/// One step of the tracker's arithmetic, in the member's order.
inline void track(TrackerInMemory& t, double a, double b, double x, double& alpha, double& beta) {
  t.measured = x - t.previous;
  t.previous = x;
  t.estimate = (t.rate + t.estimate) * (1 - a) + a * x;
  t.rate = t.rate * (1 - b) + b * t.measured;
  alpha = t.estimate;
  beta = t.rate;
}

/// One block of the plain loop. With state_in_memory the tracker's state is
/// stored and read back at every sample, as a member's must be between two
/// calls; otherwise the compiler keeps it in registers across the block.
void plain_alpha_beta_block(TrackerInMemory& t, bool state_in_memory, const std::vector<double>& in,
                            std::vector<double>& alpha, std::vector<double>& beta) {
  if (state_in_memory) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      track(t, kAlpha, kBeta, in[i], alpha[i], beta[i]);
      benchmark::DoNotOptimize(t);
    }
  } else {
    TrackerInMemory local = t;
    for (std::size_t i = 0; i < in.size(); ++i) track(local, kAlpha, kBeta, in[i], alpha[i], beta[i]);
    t = local;
  }
}

/// The plain loop, after a check that one block of it from the zero state
/// gives the member's results to the bit.
void BM_alpha_beta_plain(benchmark::State& state) {
  const bool state_in_memory = state.range(0) != 0;
  const std::vector<double> in = signal(kBlock);
  std::vector<double> alpha(kBlock), beta(kBlock), member_alpha(kBlock), member_beta(kBlock);
  {
    Quiet host;
    SigProcX s(host);
    s.InitNew();
    s.Alpha_Gain(kAlpha);
    s.Beta_Gain(kBeta);
    alpha_beta_block(s, in, member_alpha, member_beta);
    TrackerInMemory fresh;
    plain_alpha_beta_block(fresh, state_in_memory, in, alpha, beta);
    if (alpha != member_alpha || beta != member_beta)
      state.SkipWithError("the plain loop differs from alpha_beta");
  }
  TrackerInMemory t;
  for (auto _ : state) {
    plain_alpha_beta_block(t, state_in_memory, in, alpha, beta);
    benchmark::DoNotOptimize(alpha.data());
  }
  per_sample(state, kBlock);
  state.SetLabel(state_in_memory ? "state in memory, as a member keeps it"
                                 : "state in registers across the block");
}

/// The tracker's arithmetic in a call the compiler may not inline, its state
/// in memory as a member's is: the floor of any member call.
[[gnu::noinline]] long alpha_beta_out_of_line(TrackerInMemory& t, double a, double b, double x, double& alpha,
                                              double& beta) {
  track(t, a, b, x, alpha, beta);
  return 0;
}

void BM_alpha_beta_call_floor(benchmark::State& state) {
  const std::vector<double> in = signal(kBlock);
  std::vector<double> alpha(kBlock), beta(kBlock);
  TrackerInMemory t;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBlock; ++i)
      benchmark::DoNotOptimize(alpha_beta_out_of_line(t, kAlpha, kBeta, in[i], alpha[i], beta[i]));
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

/// One block of FIR_Filter steps of n taps.
void fir_block(SigProcX& s, Long n, const std::vector<double>& weights, const std::vector<double>& in,
               std::vector<double>& out) {
  for (std::size_t i = 0; i < in.size(); ++i)
    benchmark::DoNotOptimize(s.FIR_Filter(False, in[i], n, weights[0], out[i]));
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
    fir_block(s, n, weights, in, out);
    benchmark::DoNotOptimize(out.data());
  }
  per_sample(state, kBlock);
}

/// The member's taps: the inverse transform of the weights by Kestrum, divided by n.
std::vector<double> fir_taps(const std::vector<double>& weights) {
  const std::size_t n = weights.size();
  std::vector<double> points(2 * n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) points[2 * i] = weights[i];
  realft(points.data(), static_cast<std::int32_t>(2 * n), -2);
  std::vector<double> taps(n);
  for (std::size_t j = 0; j < n; ++j) taps[j] = points[2 * j] / static_cast<double>(n);
  return taps;
}

/// One block of the plain loop: the step's arithmetic over a ring of 2n
/// samples, in the definition's order, with the position kept by the caller.
[[gnu::noinline]] void plain_fir_block(const std::vector<double>& kernel, double weight_sum,
                                       const std::vector<double>& in, std::vector<double>& ring,
                                       long& position, std::vector<double>& out) {
  const auto n = static_cast<long>(kernel.size());
  for (std::size_t s = 0; s < in.size(); ++s) {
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
}

/// The plain loop over the member's taps, after a check that it gives the
/// member's outputs to the bit once the ring is full.
void BM_FIR_plain(benchmark::State& state) {
  const auto n = static_cast<Long>(state.range(0));
  const std::vector<double> weights = signal(static_cast<std::size_t>(n), 5);
  const std::vector<double> kernel = fir_taps(weights);
  double weight_sum = 0;
  for (double k : kernel) weight_sum += k;
  const std::vector<double> in = signal(kBlock);
  std::vector<double> out(kBlock), ring(static_cast<std::size_t>(2 * n));
  long position = 0;
  {
    Quiet host;
    SigProcX s(host);
    s.InitNew();
    std::vector<double> member_out(kBlock);
    s.FIR_Filter(True, 0, n, weights[0], member_out[0]);
    fir_block(s, n, weights, in, member_out);
    plain_fir_block(kernel, weight_sum, in, ring, position, out);
    if (!std::equal(out.begin() + 2 * n - 1, out.end(), member_out.begin() + 2 * n - 1))
      state.SkipWithError("the plain loop differs from FIR_Filter");
  }
  for (auto _ : state) {
    plain_fir_block(kernel, weight_sum, in, ring, position, out);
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
// Arg 1: the state in memory, the member's own constraint (the goal's plain loop); arg 0: in registers.
BENCHMARK(BM_alpha_beta_plain)->Name("SigProcX/alpha_beta_plain_loop")->Arg(1)->Arg(0);
BENCHMARK(BM_alpha_beta_call_floor)->Name("SigProcX/alpha_beta_out_of_line_call_no_guard");
BENCHMARK(BM_IIR_Filter_off_the_fast_path)->Name("SigProcX/IIR_Filter_off_the_fast_path")->Arg(0)->Arg(1);
BENCHMARK(BM_FIR_Filter)->Name("SigProcX/FIR_Filter")->Arg(16)->Arg(256);
BENCHMARK(BM_FIR_plain)->Name("SigProcX/FIR_plain_loop")->Arg(16)->Arg(256);
BENCHMARK(BM_Spline_interpolate)->Name("SigProcX/Spline_interpolate")->Arg(1000)->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spline_binary_search)->Name("SigProcX/Spline_binary_search")->Arg(1000)->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
