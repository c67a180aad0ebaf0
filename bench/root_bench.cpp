// RootX searches beside Boost.Math's toms748_solve and brent_find_minima: evaluations and time over the
// batteries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestrum.h"
#include "orvalisx/rootx.hpp"
#include "root/battery.hpp"

namespace {

using namespace orvalisx;
using namespace orvalisx::test::root;

constexpr double kEps = std::numeric_limits<double>::epsilon();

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

/// toms748's stop: the bracket within xacc + 4 eps min(|a|, |b|), as c_rootfind's.
auto toms748_tolerance(double xacc) {
  return [xacc](double a, double b) {
    return std::fabs(a - b) <= xacc + 4.0 * kEps * std::min(std::fabs(a), std::fabs(b));
  };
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
  for (const RootProblem& problem : kRootProblems) {
    std::int64_t evaluations = 0;
    auto f = [&](double x) {
      ++evaluations;
      return problem.f(x);
    };
    std::uintmax_t max_iter = 500;
    auto [lo, hi] =
        boost::math::tools::toms748_solve(f, problem.a, problem.b, toms748_tolerance(xacc), max_iter);
    note_root(tally, problem, 0.5 * lo + 0.5 * hi, xacc, evaluations, check);
  }
  return tally;
}

/// A published case as a Kestrum host function: the cells and a count.
struct CaseFunction {
  const PublishedRootCase* problem;
  double x = 0.0, y = 0.0;
  std::int64_t evaluations = 0;
  static int32_t call(void* self) {
    auto& f = *static_cast<CaseFunction*>(self);
    ++f.evaluations;
    f.y = f.problem->family(f.x, f.problem->p, f.problem->q);
    return 0;
  }
};

std::span<const PublishedRootCase> published_battery(bool aps) {
  const std::span<const PublishedRootCase> all(kPublishedCases);
  return aps ? all.first(kApsCaseCount) : all.subspan(kApsCaseCount);
}

/// c_rootfind called directly over a published battery.
Tally kestrum_published(bool aps, double xacc, bool check) {
  Tally tally;
  for (const PublishedRootCase& problem : published_battery(aps)) {
    CaseFunction f{&problem};
    const kestrum_function abi{&CaseFunction::call, &f};
    if (c_rootfind(&abi, problem.a, problem.b, xacc, &f.x, &f.y) != KESTRUM_ROOTFIND_FOUND)
      ++tally.unsolved;
    else if (check && !accepted(problem, f.x, xacc))
      ++tally.unsolved;
    tally.evaluations += f.evaluations;
    tally.worst_over_bisection = std::max(tally.worst_over_bisection,
                                          f.evaluations - bisection_evaluations(problem.a, problem.b, xacc));
  }
  return tally;
}

Tally toms748_published(bool aps, double xacc, bool check) {
  Tally tally;
  for (const PublishedRootCase& problem : published_battery(aps)) {
    std::int64_t evaluations = 0;
    auto f = [&](double x) {
      ++evaluations;
      return problem.family(x, problem.p, problem.q);
    };
    std::uintmax_t max_iter = 500;
    auto [lo, hi] =
        boost::math::tools::toms748_solve(f, problem.a, problem.b, toms748_tolerance(xacc), max_iter);
    if (check && !accepted(problem, 0.5 * lo + 0.5 * hi, xacc)) ++tally.unsolved;
    tally.evaluations += evaluations;
    tally.worst_over_bisection =
        std::max(tally.worst_over_bisection, evaluations - bisection_evaluations(problem.a, problem.b, xacc));
  }
  return tally;
}

void BM_PublishedRootFind(benchmark::State& state, bool aps, double xacc) {
  for (auto _ : state) benchmark::DoNotOptimize(kestrum_published(aps, xacc, false));
  report(state, kestrum_published(aps, xacc, true));
}
void BM_PublishedToms748(benchmark::State& state, bool aps, double xacc) {
  for (auto _ : state) benchmark::DoNotOptimize(toms748_published(aps, xacc, false));
  report(state, toms748_published(aps, xacc, true));
}

/// A Kestrum host function over a real function: the cells and a count.
struct CountedCells {
  RealFunction f;
  double x = 0.0, y = 0.0;
  std::int64_t evaluations = 0;
  static int32_t call(void* self) {
    auto& cells = *static_cast<CountedCells*>(self);
    ++cells.evaluations;
    cells.y = cells.f(cells.x);
    return 0;
  }
};

/// Cheap functions, where the step arithmetic is the cost: one search each.
struct CheapFunction {
  const char* name;
  RealFunction f;
  double a, b;
};
constexpr CheapFunction kCheapFunctions[] = {
    {"polynomial", [](double x) { return (x * x - 2.0) * x - 5.0; }, 2.0, 3.0},
    {"exp", [](double x) { return std::exp(x) - 2.0; }, -4.0, 4.0},
    {"cos", [](double x) { return std::cos(x) - x; }, 0.0, 1.0},
};

void BM_CheapRootFind(benchmark::State& state, const CheapFunction& cheap, double xacc) {
  CountedCells cells{cheap.f};
  const kestrum_function abi{&CountedCells::call, &cells};
  for (auto _ : state) {
    c_rootfind(&abi, cheap.a, cheap.b, xacc, &cells.x, &cells.y);
    benchmark::DoNotOptimize(cells.x);
  }
  Tally tally;
  tally.evaluations = cells.evaluations / static_cast<std::int64_t>(state.iterations());
  report(state, tally);
}
void BM_CheapToms748(benchmark::State& state, const CheapFunction& cheap, double xacc) {
  for (auto _ : state) {
    std::uintmax_t max_iter = 500;
    auto bracket =
        boost::math::tools::toms748_solve(cheap.f, cheap.a, cheap.b, toms748_tolerance(xacc), max_iter);
    benchmark::DoNotOptimize(bracket);
  }
  Tally tally;
  std::uintmax_t max_iter = 500;
  auto counted = [&](double x) {
    ++tally.evaluations;
    return cheap.f(x);
  };
  boost::math::tools::toms748_solve(counted, cheap.a, cheap.b, toms748_tolerance(xacc), max_iter);
  report(state, tally);
}

/// The accuracy brent_find_minima guarantees at x with bits.
double boost_minima_accuracy(double x, int bits) {
  const double tolerance = std::ldexp(1.0, 1 - bits);
  return 2.0 * (tolerance * std::fabs(x) + tolerance / 4.0);
}

/// One minmaxfind through RootX over f, its evaluations added to the tally.
Long rootx_minmaxfind(RootX& root, RealFunction f, double a, double b, double xacc, double& x, Tally& tally) {
  UserFunc host = [&] {
    ++tally.evaluations;
    root.yy(f(root.xx()));
  };
  double y = 0.0;
  return root.minmaxfind(a, b, xacc, x, y, host);
}

/// One c_minmaxfind over f, its evaluations added to the tally.
int32_t kestrum_minmaxfind(RealFunction f, double a, double b, double xacc, double& x, Tally& tally) {
  CountedCells cells{f};
  const kestrum_function abi{&CountedCells::call, &cells};
  const int32_t status = c_minmaxfind(&abi, a, b, xacc, &cells.x, &cells.y);
  tally.evaluations += cells.evaluations;
  x = cells.x;
  return status;
}

/// Our root battery through c_rootfind called directly: beside rootx_battery,
/// what RootX adds to each evaluation.
Tally kestrum_root_battery(double xacc, bool check) {
  Tally tally;
  for (const RootProblem& problem : kRootProblems) {
    CountedCells cells{problem.f};
    const kestrum_function abi{&CountedCells::call, &cells};
    if (c_rootfind(&abi, problem.a, problem.b, xacc, &cells.x, &cells.y) != KESTRUM_ROOTFIND_FOUND)
      ++tally.unsolved;
    note_root(tally, problem, cells.x, xacc, cells.evaluations, check);
  }
  return tally;
}

/// How a battery's searches are made: through RootX or c_minmaxfind directly.
enum class Through { rootx, kestrum };

/// One search of a battery, through RootX (one made per battery run, as a host would) or Kestrum.
class ExtremumSearch {
 public:
  explicit ExtremumSearch(Through through) {
    if (through == Through::rootx) root_.emplace().InitNew();
  }
  Long operator()(RealFunction f, double a, double b, double xacc, double& x, Tally& tally) {
    return root_ ? rootx_minmaxfind(*root_, f, a, b, xacc, x, tally)
                 : kestrum_minmaxfind(f, a, b, xacc, x, tally);
  }

 private:
  std::optional<RootX> root_;
};

/// Our battery, each problem at xacc, or at the accuracy brent_find_minima
/// guarantees with bits there when xacc is 0.
Tally extremum_battery(Through through, double xacc, int bits, bool check) {
  Tally tally;
  ExtremumSearch search(through);
  for (const ExtremumProblem& problem : kExtremumProblems) {
    const double wanted = xacc > 0.0 ? xacc : boost_minima_accuracy(problem.x_star, bits);
    double x = 0.0;
    const Long status = search(problem.f, problem.a, problem.b, wanted, x, tally);
    if (check &&
        (status != (problem.maximum ? 2 : 1) || std::fabs(x - problem.x_star) > allowed_error(wanted, x)))
      ++tally.unsolved;
  }
  return tally;
}

Tally brent_minima_battery(int bits, bool check) {
  Tally tally;
  for (const ExtremumProblem& problem : kExtremumProblems) {
    std::int64_t evaluations = 0;
    auto f = [&](double x) {
      ++evaluations;
      return problem.maximum ? -problem.f(x) : problem.f(x);
    };
    std::uintmax_t max_iter = 500;
    auto [x, fx] = boost::math::tools::brent_find_minima(f, problem.a, problem.b, bits, max_iter);
    benchmark::DoNotOptimize(fx);
    tally.evaluations += evaluations;
    if (check &&
        std::fabs(x - problem.x_star) > allowed_error(boost_minima_accuracy(problem.x_star, bits), x))
      ++tally.unsolved;
  }
  return tally;
}

/// brent_find_minima evaluating f as c_minmaxfind does: the abscissa into
/// the x cell, the host function called through the ABI, the value read
/// from the y cell. Beside brent_minima_battery, what the cells cost.
Tally brent_minima_through_cells(int bits, bool check) {
  Tally tally;
  for (const ExtremumProblem& problem : kExtremumProblems) {
    CountedCells cells{problem.f};
    kestrum_function abi{&CountedCells::call, &cells};
    benchmark::DoNotOptimize(abi);  // called through memory, as Kestrum calls it
    const double sign = problem.maximum ? -1.0 : 1.0;
    auto f = [&](double x) {
      cells.x = x;
      abi.call(abi.ctx);
      return sign * cells.y;
    };
    std::uintmax_t max_iter = 500;
    const double x = boost::math::tools::brent_find_minima(f, problem.a, problem.b, bits, max_iter).first;
    tally.evaluations += cells.evaluations;
    if (check &&
        std::fabs(x - problem.x_star) > allowed_error(boost_minima_accuracy(problem.x_star, bits), x))
      ++tally.unsolved;
  }
  return tally;
}

/// brent_find_minima's answer on a published problem with bits.
double brent_minimum(const PublishedExtremumProblem& problem, int bits, std::int64_t& evaluations) {
  auto f = [&](double x) {
    ++evaluations;
    return problem.f(x);
  };
  std::uintmax_t max_iter = 500;
  return boost::math::tools::brent_find_minima(f, problem.a, problem.b, bits, max_iter).first;
}

/// The accuracy brent_find_minima guarantees with bits where it ends on each
/// published problem: what minmaxfind is asked for there.
std::vector<double> published_accuracies(int bits) {
  std::vector<double> wanted;
  for (const PublishedExtremumProblem& problem : kPublishedExtremumProblems) {
    std::int64_t evaluations = 0;
    wanted.push_back(boost_minima_accuracy(brent_minimum(problem, bits, evaluations), bits));
  }
  return wanted;
}

/// Whether a search ended on an extremum of published problem index (from 0)
/// of the kind its status names, to the accuracy.
bool located_published(std::size_t index, int32_t status, double x, double xacc) {
  return (status == KESTRUM_MINMAXFIND_MINIMUM || status == KESTRUM_MINMAXFIND_MAXIMUM) &&
         locates_published_extremum(static_cast<int>(index) + 1, x, status == KESTRUM_MINMAXFIND_MAXIMUM,
                                    xacc);
}

/// The published problems at brent_find_minima's accuracies with bits.
Tally published_extrema(Through through, const std::vector<double>& accuracies, bool check) {
  Tally tally;
  ExtremumSearch search(through);
  for (std::size_t i = 0; i < std::size(kPublishedExtremumProblems); ++i) {
    const PublishedExtremumProblem& problem = kPublishedExtremumProblems[i];
    double x = 0.0;
    const Long status = search(problem.f, problem.a, problem.b, accuracies[i], x, tally);
    if (check && !located_published(i, status, x, accuracies[i])) ++tally.unsolved;
  }
  return tally;
}

Tally brent_minima_published(int bits, const std::vector<double>& accuracies, bool check) {
  Tally tally;
  for (std::size_t i = 0; i < std::size(kPublishedExtremumProblems); ++i) {
    const double x = brent_minimum(kPublishedExtremumProblems[i], bits, tally.evaluations);
    if (check && !locates_published_extremum(static_cast<int>(i) + 1, x, false, accuracies[i]))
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
void BM_KestrumRootFind(benchmark::State& state, double xacc) { run(state, kestrum_root_battery, xacc); }
void BM_Toms748(benchmark::State& state, double xacc) { run(state, toms748_battery, xacc); }

/// Our battery through search at xacc, or at brent_find_minima's accuracy with bits (xacc 0).
void BM_ExtremumBattery(benchmark::State& state, Through through, double xacc, int bits) {
  for (auto _ : state) benchmark::DoNotOptimize(extremum_battery(through, xacc, bits, false));
  report(state, extremum_battery(through, xacc, bits, true));
}
void BM_BrentMinimaThroughCells(benchmark::State& state, int bits) {
  for (auto _ : state) benchmark::DoNotOptimize(brent_minima_through_cells(bits, false));
  report(state, brent_minima_through_cells(bits, true));
}
void BM_BrentMinima(benchmark::State& state, int bits) {
  for (auto _ : state) benchmark::DoNotOptimize(brent_minima_battery(bits, false));
  report(state, brent_minima_battery(bits, true));
}
/// The published problems through search, at brent_find_minima's accuracy with bits where it ends.
void BM_PublishedExtrema(benchmark::State& state, Through through, int bits) {
  const std::vector<double> accuracies = published_accuracies(bits);
  for (auto _ : state) benchmark::DoNotOptimize(published_extrema(through, accuracies, false));
  report(state, published_extrema(through, accuracies, true));
}
void BM_PublishedBrentMinima(benchmark::State& state, int bits) {
  const std::vector<double> accuracies = published_accuracies(bits);
  for (auto _ : state) benchmark::DoNotOptimize(brent_minima_published(bits, accuracies, false));
  report(state, brent_minima_published(bits, accuracies, true));
}

/// A benchmark's name: battery/method/ then boost-N-bits for ours, N-bits for the peer.
std::string extremum_name(const char* battery, const char* method, bool ours, int bits) {
  std::string name = battery;
  name += '/';
  name += method;
  name += ours ? "/boost-" : "/";
  name += std::to_string(bits);
  name += "-bits";
  return name;
}

/// Our battery and Hansen's twenty at brent_find_minima's accuracy with
/// bits, each search beside the peer.
void register_extremum_benchmarks() {
  constexpr int kBits[] = {10, 16, 20, 26};
  for (int bits : kBits) {
    const char* battery = "ExtremumEvaluations";
    benchmark::RegisterBenchmark(extremum_name(battery, "minmaxfind", true, bits).c_str(), BM_ExtremumBattery,
                                 Through::rootx, 0.0, bits);
    benchmark::RegisterBenchmark(extremum_name(battery, "brent_find_minima", false, bits).c_str(),
                                 BM_BrentMinima, bits);
    benchmark::RegisterBenchmark(extremum_name(battery, "c_minmaxfind", true, bits).c_str(),
                                 BM_ExtremumBattery, Through::kestrum, 0.0, bits);
    benchmark::RegisterBenchmark(
        extremum_name(battery, "brent_find_minima_through_cells", false, bits).c_str(),
        BM_BrentMinimaThroughCells, bits);
  }
  for (int bits : kBits) {
    const char* battery = "Hansen20";
    benchmark::RegisterBenchmark(extremum_name(battery, "minmaxfind", true, bits).c_str(),
                                 BM_PublishedExtrema, Through::rootx, bits);
    benchmark::RegisterBenchmark(extremum_name(battery, "brent_find_minima", false, bits).c_str(),
                                 BM_PublishedBrentMinima, bits);
    benchmark::RegisterBenchmark(extremum_name(battery, "c_minmaxfind", true, bits).c_str(),
                                 BM_PublishedExtrema, Through::kestrum, bits);
  }
  benchmark::RegisterBenchmark("ExtremumEvaluations/minmaxfind/1e-10", BM_ExtremumBattery, Through::rootx,
                               1e-10, 0);
  benchmark::RegisterBenchmark("ExtremumEvaluations/minmaxfind/1e-14", BM_ExtremumBattery, Through::rootx,
                               1e-14, 0);
}
const bool kExtremumBenchmarksRegistered = (register_extremum_benchmarks(), true);

// The published batteries, c_rootfind called directly beside toms748.
BENCHMARK_CAPTURE(BM_PublishedRootFind, aps_1e - 10, true, 1e-10)->Name("Aps154/c_rootfind/1e-10");
BENCHMARK_CAPTURE(BM_PublishedToms748, aps_1e - 10, true, 1e-10)->Name("Aps154/toms748/1e-10");
BENCHMARK_CAPTURE(BM_PublishedRootFind, aps_1e - 15, true, 1e-15)->Name("Aps154/c_rootfind/1e-15");
BENCHMARK_CAPTURE(BM_PublishedToms748, aps_1e - 15, true, 1e-15)->Name("Aps154/toms748/1e-15");
BENCHMARK_CAPTURE(BM_PublishedRootFind, chandrupatla_1e - 10, false, 1e-10)
    ->Name("Chandrupatla45/c_rootfind/1e-10");
BENCHMARK_CAPTURE(BM_PublishedToms748, chandrupatla_1e - 10, false, 1e-10)
    ->Name("Chandrupatla45/toms748/1e-10");
BENCHMARK_CAPTURE(BM_PublishedRootFind, chandrupatla_1e - 15, false, 1e-15)
    ->Name("Chandrupatla45/c_rootfind/1e-15");
BENCHMARK_CAPTURE(BM_PublishedToms748, chandrupatla_1e - 15, false, 1e-15)
    ->Name("Chandrupatla45/toms748/1e-15");
// One search of a cheap function: the step arithmetic against toms748's.
BENCHMARK_CAPTURE(BM_CheapRootFind, polynomial, kCheapFunctions[0], 1e-12)
    ->Name("CheapRoot/c_rootfind/polynomial");
BENCHMARK_CAPTURE(BM_CheapToms748, polynomial, kCheapFunctions[0], 1e-12)
    ->Name("CheapRoot/toms748/polynomial");
BENCHMARK_CAPTURE(BM_CheapRootFind, exp, kCheapFunctions[1], 1e-12)->Name("CheapRoot/c_rootfind/exp");
BENCHMARK_CAPTURE(BM_CheapToms748, exp, kCheapFunctions[1], 1e-12)->Name("CheapRoot/toms748/exp");
BENCHMARK_CAPTURE(BM_CheapRootFind, cos, kCheapFunctions[2], 1e-12)->Name("CheapRoot/c_rootfind/cos");
BENCHMARK_CAPTURE(BM_CheapToms748, cos, kCheapFunctions[2], 1e-12)->Name("CheapRoot/toms748/cos");
// Our own battery through RootX.
BENCHMARK_CAPTURE(BM_RootFind, xacc_1e - 10, 1e-10)->Name("RootEvaluations/rootfind/1e-10");
BENCHMARK_CAPTURE(BM_KestrumRootFind, xacc_1e - 10, 1e-10)->Name("RootEvaluations/c_rootfind/1e-10");
BENCHMARK_CAPTURE(BM_Toms748, xacc_1e - 10, 1e-10)->Name("RootEvaluations/toms748/1e-10");
BENCHMARK_CAPTURE(BM_RootFind, xacc_1e - 14, 1e-14)->Name("RootEvaluations/rootfind/1e-14");
BENCHMARK_CAPTURE(BM_KestrumRootFind, xacc_1e - 14, 1e-14)->Name("RootEvaluations/c_rootfind/1e-14");
BENCHMARK_CAPTURE(BM_Toms748, xacc_1e - 14, 1e-14)->Name("RootEvaluations/toms748/1e-14");
}  // namespace
