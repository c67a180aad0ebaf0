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

/// The accuracy brent_find_minima guarantees at x with bits.
double brent_minima_accuracy(double x, int bits) {
  const double tolerance = std::ldexp(1.0, 1 - bits);
  return 2.0 * (tolerance * std::fabs(x) + tolerance / 4.0);
}

/// minmaxfind's evaluations on f over [a, b] at xacc.
std::int64_t minmaxfind_evaluations(RealFunction f, double a, double b, double xacc) {
  std::int64_t evaluations = 0;
  RootX root;
  root.InitNew();
  UserFunc host = [&] {
    ++evaluations;
    root.yy(f(root.xx()));
  };
  Double x = 0.0, y = 0.0;
  root.minmaxfind(a, b, xacc, x, y, host);
  return evaluations;
}

TEST(RootPeers, TheExtremumBatteriesCostFewerEvaluationsThanBrentFindMinima) {
  // minmaxfind at the accuracy brent_find_minima guarantees where it ends,
  // with its bits: our battery (the kind of each extremum told to the peer
  // by the sign of f) and Hansen's twenty, each at most 0.95 times the
  // peer's count at every accuracy.
  for (int bits : {10, 16, 20, 26}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    std::int64_t ours = 0, peer = 0;
    for (const ExtremumProblem& problem : kExtremumProblems) {
      ours += minmaxfind_evaluations(problem.f, problem.a, problem.b,
                                     brent_minima_accuracy(problem.x_star, bits));
      auto g = [&](double t) {
        ++peer;
        return problem.maximum ? -problem.f(t) : problem.f(t);
      };
      std::uintmax_t max_iter = KESTRUM_SEARCH_MAX_EVALUATIONS;
      boost::math::tools::brent_find_minima(g, problem.a, problem.b, bits, max_iter);
    }
    EXPECT_LE(static_cast<double>(ours), 0.95 * static_cast<double>(peer)) << ours << " vs " << peer;

    std::int64_t published_ours = 0, published_peer = 0;
    for (const PublishedExtremumProblem& problem : kPublishedExtremumProblems) {
      auto g = [&](double t) {
        ++published_peer;
        return problem.f(t);
      };
      std::uintmax_t max_iter = KESTRUM_SEARCH_MAX_EVALUATIONS;
      const double x = boost::math::tools::brent_find_minima(g, problem.a, problem.b, bits, max_iter).first;
      published_ours +=
          minmaxfind_evaluations(problem.f, problem.a, problem.b, brent_minima_accuracy(x, bits));
    }
    EXPECT_LE(static_cast<double>(published_ours), 0.95 * static_cast<double>(published_peer))
        << published_ours << " vs " << published_peer;
  }
}

TEST(RootPeers, KinksWithStraightSidesCostLessThanHalfOfBrentFindMinimasEvaluations) {
  // The kinks of the battery, minima and maxima: once three points lie on
  // one side, the vertex where the two sides meet is the kink.
  constexpr int kBits = 26;
  std::int64_t ours = 0, peer = 0;
  for (const Kink& kink : kKinks) {
    for (double sign : {1.0, -1.0}) {
      auto f = [&](double x) { return sign * kink.at(x); };
      RootX root;
      root.InitNew();
      UserFunc host = [&] {
        ++ours;
        root.yy(f(root.xx()));
      };
      Double x = 0.0, y = 0.0;
      root.minmaxfind(kink.a, kink.b, brent_minima_accuracy(kink.c, kBits), x, y, host);
      auto g = [&](double t) {
        ++peer;
        return sign * f(t);
      };
      std::uintmax_t max_iter = KESTRUM_SEARCH_MAX_EVALUATIONS;
      boost::math::tools::brent_find_minima(g, kink.a, kink.b, kBits, max_iter);
    }
  }
  EXPECT_LE(static_cast<double>(ours), 0.45 * static_cast<double>(peer)) << ours << " vs " << peer;
}

}  // namespace
