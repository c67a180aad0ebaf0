// RootX searches beside Boost.Math's toms748_solve and brent_find_minima: evaluations over the battery.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

#include "orvalisx/rootx.hpp"
#include "root/battery.hpp"

namespace {

using namespace orvalisx;
using namespace orvalisx::test::root;

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr int kBoostMinimaBits = 26;  // brent_find_minima's cap for double

struct Tally {
  std::int64_t evaluations = 0;
  std::int64_t unsolved = 0;
  std::int64_t worst_over_bisection = std::numeric_limits<std::int64_t>::min();
};

void report(benchmark::State& state, const Tally& tally) {
  state.counters["evaluations"] = static_cast<double>(tally.evaluations);
  state.counters["unsolved"] = static_cast<double>(tally.unsolved);
  if (tally.worst_over_bisection != std::numeric_limits<std::int64_t>::min())
    state.counters["worst_over_bisection"] = static_cast<double>(tally.worst_over_bisection);
}

/// Counts a result; the reference check runs only outside the timed loop.
void note_root(Tally& tally, const RootProblem& problem, double x, double xacc, std::int64_t evaluations,
               bool check) {
  tally.evaluations += evaluations;
  if (check && !solves(problem, x, xacc)) ++tally.unsolved;
  tally.worst_over_bisection =
      std::max(tally.worst_over_bisection, evaluations - bisection_evaluations(problem.a, problem.b, xacc));
}

Tally rootx_battery(double xacc, bool check) {
  Tally tally;
  RootX root;
  root.InitNew();
  for (const RootProblem& problem : kRootProblems) {
    std::int64_t evaluations = 0;
    UserFunc f = [&] {
      ++evaluations;
      root.yy(problem.f(root.xx()));
    };
    double x = 0.0, y = 0.0;
    if (root.rootfind(problem.a, problem.b, xacc, x, y, f) != 0) ++tally.unsolved;
    note_root(tally, problem, x, xacc, evaluations, check);
  }
  return tally;
}

Tally toms748_battery(double xacc, bool check) {
  Tally tally;
  auto tolerance = [xacc](double a, double b) {
    return std::fabs(a - b) <= xacc + 4.0 * kEps * std::min(std::fabs(a), std::fabs(b));
  };
  for (const RootProblem& problem : kRootProblems) {
    std::int64_t evaluations = 0;
    auto f = [&](double x) {
      ++evaluations;
      return problem.f(x);
    };
    std::uintmax_t max_iter = 500;
    auto [lo, hi] = boost::math::tools::toms748_solve(f, problem.a, problem.b, tolerance, max_iter);
    note_root(tally, problem, 0.5 * lo + 0.5 * hi, xacc, evaluations, check);
  }
  return tally;
}

/// The accuracy brent_find_minima guarantees at x with its bit count.
double boost_minima_accuracy(double x) {
  const double tolerance = std::ldexp(1.0, 1 - kBoostMinimaBits);
  return 2.0 * (tolerance * std::fabs(x) + tolerance / 4.0);
}

/// xacc <= 0 asks for the accuracy brent_find_minima reaches on each problem.
Tally minmaxfind_battery(double xacc, bool check) {
  Tally tally;
  RootX root;
  root.InitNew();
  for (const ExtremumProblem& problem : kExtremumProblems) {
    const double wanted = xacc > 0.0 ? xacc : boost_minima_accuracy(problem.x_star);
    std::int64_t evaluations = 0;
    UserFunc f = [&] {
      ++evaluations;
      root.yy(problem.f(root.xx()));
    };
    double x = 0.0, y = 0.0;
    const Long status = root.minmaxfind(problem.a, problem.b, wanted, x, y, f);
    tally.evaluations += evaluations;
    if (check && (status != (problem.maximum ? 2 : 1) || std::fabs(x - problem.x_star) > allowed_error(wanted, x)))
      ++tally.unsolved;
  }
  return tally;
}

Tally brent_minima_battery(double, bool check) {
  Tally tally;
  for (const ExtremumProblem& problem : kExtremumProblems) {
    std::int64_t evaluations = 0;
    auto f = [&](double x) {
      ++evaluations;
      return problem.maximum ? -problem.f(x) : problem.f(x);
    };
    std::uintmax_t max_iter = 500;
    auto [x, fx] = boost::math::tools::brent_find_minima(f, problem.a, problem.b, kBoostMinimaBits, max_iter);
    benchmark::DoNotOptimize(fx);
    tally.evaluations += evaluations;
    if (check && std::fabs(x - problem.x_star) > allowed_error(boost_minima_accuracy(problem.x_star), x))
      ++tally.unsolved;
  }
  return tally;
}

using Battery = Tally (*)(double, bool);

/// Times the battery, then runs it once more with the reference checks for the counters.
void run(benchmark::State& state, Battery battery, double xacc) {
  for (auto _ : state) benchmark::DoNotOptimize(battery(xacc, false));
  report(state, battery(xacc, true));
}

void BM_RootFind(benchmark::State& state, double xacc) { run(state, rootx_battery, xacc); }
void BM_Toms748(benchmark::State& state, double xacc) { run(state, toms748_battery, xacc); }
void BM_MinMaxFind(benchmark::State& state, double xacc) { run(state, minmaxfind_battery, xacc); }
void BM_BrentMinima(benchmark::State& state) { run(state, brent_minima_battery, 0.0); }

BENCHMARK_CAPTURE(BM_RootFind, xacc_1e-10, 1e-10)->Name("RootEvaluations/rootfind/1e-10");
BENCHMARK_CAPTURE(BM_Toms748, xacc_1e-10, 1e-10)->Name("RootEvaluations/toms748/1e-10");
BENCHMARK_CAPTURE(BM_RootFind, xacc_1e-14, 1e-14)->Name("RootEvaluations/rootfind/1e-14");
BENCHMARK_CAPTURE(BM_Toms748, xacc_1e-14, 1e-14)->Name("RootEvaluations/toms748/1e-14");
// 0 asks minmaxfind for the accuracy brent_find_minima reaches at its bit cap.
BENCHMARK_CAPTURE(BM_MinMaxFind, boost_accuracy, 0.0)->Name("ExtremumEvaluations/minmaxfind/boost-26-bits");
BENCHMARK(BM_BrentMinima)->Name("ExtremumEvaluations/brent_find_minima/26-bits");
BENCHMARK_CAPTURE(BM_MinMaxFind, xacc_1e-10, 1e-10)->Name("ExtremumEvaluations/minmaxfind/1e-10");
BENCHMARK_CAPTURE(BM_MinMaxFind, xacc_1e-14, 1e-14)->Name("ExtremumEvaluations/minmaxfind/1e-14");

}  // namespace
