// Evaluation counts beside Boost.Math's toms748_solve and brent_find_minima on the same batteries.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "kestrum.h"
#include "orvalisx/rootx.hpp"
#include "root/battery.hpp"

namespace {

using namespace orvalisx;
using namespace orvalisx::test::root;

constexpr double kEps = std::numeric_limits<double>::epsilon();
/// The share of the peer's evaluations a battery may cost at most.
constexpr double kAtMostOfToms748 = 0.95;

/// No published case may cost more than this beyond toms748's count.
constexpr std::int64_t kAtMostBeyondToms748 = 3;

std::int64_t rootfind_evaluations(const PublishedRootCase& c, double xacc) {
  RootX root;
  root.InitNew();
  std::int64_t evaluations = 0;
  UserFunc f = [&] {
    ++evaluations;
    root.yy(c.family(root.xx(), c.p, c.q));
  };
  Double x = 0.0, y = 0.0;
  root.rootfind(c.a, c.b, xacc, x, y, f);
  return evaluations;
}

/// toms748 with the same stop: the bracket within xacc + 4 eps min(|a|, |b|).
std::int64_t toms748_evaluations(const PublishedRootCase& c, double xacc) {
  std::int64_t evaluations = 0;
  auto tolerance = [xacc](double a, double b) {
    return std::fabs(a - b) <= xacc + 4.0 * kEps * std::min(std::fabs(a), std::fabs(b));
  };
  auto f = [&](double x) {
    ++evaluations;
    return c.family(x, c.p, c.q);
  };
  std::uintmax_t max_iter = KESTRUM_SEARCH_MAX_EVALUATIONS;
  boost::math::tools::toms748_solve(f, c.a, c.b, tolerance, max_iter);
  return evaluations;
}

TEST(RootPeers, ThePublishedBatteriesCostFewerEvaluationsThanToms748InAllAndAlmostNoMoreInEachCase) {
  const std::span<const PublishedRootCase> all(kPublishedCases);
  const struct {
    const char* name;
    std::span<const PublishedRootCase> cases;
  } batteries[] = {{"Alefeld-Potra-Shi", all.first(kApsCaseCount)},
                   {"Chandrupatla", all.subspan(kApsCaseCount)}};
  for (const auto& battery : batteries) {
    for (double xacc : {1e-10, 1e-15}) {
      SCOPED_TRACE(testing::Message() << battery.name << " xacc " << xacc);
      std::int64_t ours = 0, peer = 0;
      for (const PublishedRootCase& c : battery.cases) {
        const std::int64_t case_ours = rootfind_evaluations(c, xacc),
                           case_peer = toms748_evaluations(c, xacc);
        EXPECT_LE(case_ours, case_peer + kAtMostBeyondToms748) << c.id;
        ours += case_ours;
        peer += case_peer;
      }
      EXPECT_LE(static_cast<double>(ours), kAtMostOfToms748 * static_cast<double>(peer))
          << ours << " vs " << peer;
    }
  }
}

TEST(RootPeers, TheExtremumBatteryCostsNoMoreEvaluationsThanBrentFindMinima) {
  // minmaxfind at the accuracy brent_find_minima guarantees with 26 bits.
  constexpr int kBits = 26;
  const double tolerance = std::ldexp(1.0, 1 - kBits);
  std::int64_t ours = 0, peer = 0;
  RootX root;
  root.InitNew();
  for (const ExtremumProblem& problem : kExtremumProblems) {
    UserFunc f = [&] {
      ++ours;
      root.yy(problem.f(root.xx()));
    };
    Double x = 0.0, y = 0.0;
    root.minmaxfind(problem.a, problem.b, 2.0 * (tolerance * std::fabs(problem.x_star) + tolerance / 4.0), x,
                    y, f);
    auto g = [&](double t) {
      ++peer;
      return problem.maximum ? -problem.f(t) : problem.f(t);
    };
    std::uintmax_t max_iter = KESTRUM_SEARCH_MAX_EVALUATIONS;
    boost::math::tools::brent_find_minima(g, problem.a, problem.b, kBits, max_iter);
  }
  EXPECT_LE(ours, peer);
}

}  // namespace
