// The root and extremum batteries through RootX, at two accuracies and both end orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "kestrum.h"
#include "orvalisx/rootx.hpp"
#include "root/battery.hpp"

namespace {

using namespace orvalisx;
using namespace orvalisx::test::root;

constexpr double kAccuracies[] = {1e-10, 1e-14};
constexpr double kPublishedAccuracies[] = {1e-10, 1e-15};

/// A search's result, what it cost, and whether f was ever evaluated
/// outside the starting interval (where it may not be defined).
struct Search {
  Long status;
  double x, y;
  int evaluations;
  bool outside;
};

/// rootfind or minmaxfind.
using Member = Long (RootX::*)(Double, Double, Double, Double&, Double&, const UserFunc&);

Search run(Member member, RealFunction f, double x1, double x2, double xacc) {
  RootX root;
  root.InitNew();
  Search search{0, 0.0, 0.0, 0, false};
  UserFunc userfunc = [&] {
    ++search.evaluations;
    const double x = root.xx();
    if (x < std::min(x1, x2) || x > std::max(x1, x2)) search.outside = true;
    root.yy(f(x));
  };
  search.status = (root.*member)(x1, x2, xacc, search.x, search.y, userfunc);
  return search;
}

TEST(RootBattery, EveryRootWithinTheAccuracyAndTheBisectionBudget) {
  for (const RootProblem& problem : kRootProblems) {
    for (double xacc : kAccuracies) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(testing::Message() << problem.name << " xacc " << xacc << (reversed ? " reversed" : ""));
        const double x1 = reversed ? problem.b : problem.a, x2 = reversed ? problem.a : problem.b;
        const Search search = run(&RootX::rootfind, problem.f, x1, x2, xacc);
        EXPECT_EQ(search.status, 0);
        EXPECT_TRUE(solves(problem, search.x, xacc)) << "x " << search.x;
        // The cells hold the answer and f there.
        EXPECT_EQ(search.y, problem.f(search.x));
        EXPECT_LE(search.evaluations, bisection_evaluations(problem.a, problem.b, xacc) + kExtraEvaluations);
        EXPECT_FALSE(search.outside);
      }
    }
  }
}

TEST(RootBattery, TheFixtureRootsAreTheSignChangesOfTheFamilies) {
  // Each family as written in double changes sign next to its fixture root
  // (or is 0 there): a wrong parameter or formula moves it far away.
  EXPECT_EQ(std::size(kPublishedCases), kApsCaseCount + 45);
  for (const PublishedRootCase& c : kPublishedCases) {
    SCOPED_TRACE(c.id);
    const double window = 1e-12 * std::max(1.0, std::fabs(c.root));
    const double at = c.family(c.root, c.p, c.q);
    const double below = c.family(c.root - window, c.p, c.q), above = c.family(c.root + window, c.p, c.q);
    EXPECT_TRUE(at == 0.0 || (below < 0.0) != (above < 0.0)) << below << " " << at << " " << above;
    EXPECT_TRUE(c.a < c.root && c.root < c.b);
  }
}

TEST(RootBattery, EveryPublishedCaseIsSolvedWithinTheBisectionBudget) {
  for (const PublishedRootCase& c : kPublishedCases) {
    for (double xacc : kPublishedAccuracies) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.id << " xacc " << xacc << (reversed ? " reversed" : ""));
        RootX root;
        root.InitNew();
        int evaluations = 0;
        bool outside = false;
        UserFunc userfunc = [&] {
          ++evaluations;
          const double x = root.xx();
          outside = outside || x < c.a || x > c.b;
          root.yy(c.family(x, c.p, c.q));
        };
        Double x = 0.0, y = 0.0;
        const Long status = root.rootfind(reversed ? c.b : c.a, reversed ? c.a : c.b, xacc, x, y, userfunc);
        EXPECT_EQ(status, KESTRUM_ROOTFIND_FOUND);
        EXPECT_TRUE(accepted(c, x, xacc)) << "x " << x << " root " << c.root;
        EXPECT_EQ(y, c.family(x, c.p, c.q));
        EXPECT_LE(evaluations, bisection_evaluations(c.a, c.b, xacc) + kExtraEvaluations);
        EXPECT_FALSE(outside);
      }
    }
  }
}

TEST(RootBattery, ASignChangeWithoutAZeroHasItsOwnStatus) {
  for (const SignChangeProblem& problem : kSignChangeProblems) {
    for (double xacc : kAccuracies) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(testing::Message() << problem.name << " xacc " << xacc << (reversed ? " reversed" : ""));
        const double x1 = reversed ? problem.b : problem.a, x2 = reversed ? problem.a : problem.b;
        const Search search = run(&RootX::rootfind, problem.f, x1, x2, xacc);
        EXPECT_EQ(search.status, KESTRUM_ROOTFIND_NOT_A_ZERO);
        // The cells hold the sign change and f there.
        EXPECT_LE(std::fabs(search.x - problem.sign_change), 2.0 * allowed_error(xacc, problem.sign_change))
            << "x " << search.x;
        EXPECT_EQ(search.y, problem.f(search.x));
        EXPECT_LE(search.evaluations, bisection_evaluations(problem.a, problem.b, xacc) + kExtraEvaluations +
                                          kResolveEvaluations);
        EXPECT_FALSE(search.outside);
      }
    }
  }
}

/// sign(x - z) |x - z|^p, with amplitudes left and right of z, for
/// z = r + 1e-17: between two doubles when r is near 1 in size, so that no
/// evaluation meets the zero and the growth of |f| must tell it.
template <int kPercent>
double signed_power(double x, double r, double left = 1.0, double right = 1.0) {
  const double d = (x - r) - 1e-17;
  const double magnitude = std::pow(std::fabs(d), kPercent / 100.0);
  return d < 0.0 ? -left * magnitude : right * magnitude;
}

TEST(RootBattery, TheZeroTestTellsZerosFromPolesAndJumpsAtDoubleResolution) {
  // Zeros of continuous functions whose |f| barely falls within the
  // accuracy (fractional powers down to 0.05, arctangents far steeper than
  // the bracket), and sign changes with no zero at double resolution (poles,
  // jumps, infinite values, arctangents too steep for any double to resolve).
  struct Case {
    const char* what;
    RealFunction f;
    double a, b, sign_change;
    Long status;
    bool jump = false;  // finite values either side
  };
  const Case cases[] = {
      {"|x-0.3|^0.5", [](double x) { return signed_power<50>(x, 0.3); }, 0.0, 1.0, 0.3, 0},
      {"|x-0.3|^0.2", [](double x) { return signed_power<20>(x, 0.3); }, 0.0, 1.0, 0.3, 0},
      {"|x-0.3|^0.1", [](double x) { return signed_power<10>(x, 0.3); }, 0.0, 1.0, 0.3, 0},
      {"|x-0.3|^0.05", [](double x) { return signed_power<5>(x, 0.3); }, 0.0, 1.0, 0.3, 0},
      {"|x-0.3|^0.05, amplitudes 3 and 0.5", [](double x) { return signed_power<5>(x, 0.3, 3.0, 0.5); }, 0.0,
       1.0, 0.3, 0},
      {"|x+0.7|^0.05, amplitudes 0.5 and 3", [](double x) { return signed_power<5>(x, -0.7, 0.5, 3.0); },
       -1.0, 5.0, -0.7, 0},
      {"|x|^0.05 across 0", [](double x) { return signed_power<5>(x, 0.0); }, -1.0, 2.0, 0.0, 0},
      {"atan(1e12 (x-0.123))", [](double x) { return std::atan(1e12 * (x - 0.123)); }, 0.0, 1000.0, 0.123, 0},
      {"atan(1e12 (3x-1)), root no double", [](double x) { return std::atan(1e12 * (3.0 * x - 1.0)); }, 0.0,
       1.0, 1.0 / 3.0, 0},
      {"atan(1e16 (x-0.7))", [](double x) { return std::atan(1e16 * (x - 0.7)); }, 0.0, 1.0, 0.7, 0},
      {"sinh(1e9 (x-0.3)), infinite within the accuracy", [](double x) { return std::sinh(1e9 * (x - 0.3)); },
       0.0, 1.0, 0.3, 0},
      {"atan(1e12 x) across 0", [](double x) { return std::atan(1e12 * x); }, -1.0, 3.0, 0.0, 0},
      {"pole 1/x", [](double x) { return 1.0 / x; }, -1.0, 1.0, 0.0, -6},
      {"pole 1/cbrt(x-0.4)", [](double x) { return 1.0 / std::cbrt(x - 0.4); }, 0.0, 1.0, 0.4, -6},
      {"pole tan x", [](double x) { return std::tan(x); }, 1.0, 2.0, std::numbers::pi / 2, -6},
      {"step at 0.3", [](double x) { return x < 0.3 ? -1.0 : 1.0; }, 0.0, 1.0, 0.3, -6, true},
      {"step at 0", [](double x) { return x < 0.0 ? -1.0 : 1.0; }, -1.0, 1.0, 0.0, -6, true},
      {"jump onto a slope", [](double x) { return x < 0.3 ? -1.0 : 0.01 + (x - 0.3); }, 0.0, 1.0, 0.3, -6,
       true},
      {"jump from -inf to +inf", [](double x) { return (x > 1.0 ? 1.0 : -1.0) / 0.0; }, 0.0, 2.0, 1.0, -6,
       true},
      {"jump from -inf to 1", [](double x) { return x < 0.6 ? -1.0 / 0.0 : 1.0; }, 0.0, 1.0, 0.6, -6, true},
      {"jump from -2 to +inf", [](double x) { return x < 0.6 ? -2.0 : 1.0 / 0.0; }, 0.0, 1.0, 0.6, -6, true},
      {"step between infinite ends",
       [](double x) {
         return x <= 0.0 ? -1.0 / 0.0 : x >= 1.0 ? 1.0 / 0.0 : x < 0.4 ? -1.0 : 1.0;
       },
       0.0, 1.0, 0.4, -6, true},
  };
  for (const Case& c : cases) {
    for (double xacc : {1e-4, 1e-10, 1e-14}) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.what << " xacc " << xacc << (reversed ? " reversed" : ""));
        const Search search = run(&RootX::rootfind, c.f, reversed ? c.b : c.a, reversed ? c.a : c.b, xacc);
        EXPECT_EQ(search.status, c.status) << "x " << search.x << " f " << search.y;
        EXPECT_LE(std::fabs(search.x - c.sign_change), allowed_error(xacc, c.sign_change))
            << "x " << search.x;
        EXPECT_EQ(search.y, c.f(search.x));
        EXPECT_LE(search.evaluations,
                  bisection_evaluations(c.a, c.b, xacc) + kExtraEvaluations + kResolveEvaluations);
        EXPECT_FALSE(search.outside);
        // At a jump the cells hold the side where |f| is smaller.
        if (c.jump) {
          const double beside = 10.0 * allowed_error(xacc, c.sign_change);
          EXPECT_LE(std::fabs(search.y),
                    std::min(std::fabs(c.f(c.sign_change - beside)), std::fabs(c.f(c.sign_change + beside))));
        }
      }
    }
  }
}

/// The abscissas a search evaluates, in order.
std::vector<double> evaluated_points(RealFunction f, double x1, double x2, double xacc) {
  RootX root;
  root.InitNew();
  std::vector<double> points;
  UserFunc userfunc = [&] {
    points.push_back(root.xx());
    root.yy(f(points.back()));
  };
  Double x = 0.0, y = 0.0;
  root.rootfind(x1, x2, xacc, x, y, userfunc);
  return points;
}

TEST(RootBattery, WhereTheBisectionBudgetBindsTheNextPointIsTheMidpoint) {
  // The search keeps within bisection's count plus kRootfindSlack (5) by an
  // ITP budget: after the ends, the k-th point leaves a bracket whose half
  // width is at most accuracy * 2^(n + 5 - k), n the halvings bisection
  // needs. Once the bracket is as wide as that before a point, only the
  // midpoint 0.5 lo + 0.5 hi keeps the promise: it must be that point, bit
  // for bit. Flat and strongly curved functions make the budget bind.
  constexpr int kSlack = kExtraEvaluations - 1;
  int binding = 0;
  for (const RootProblem& problem : kRootProblems) {
    for (double xacc : kAccuracies) {
      SCOPED_TRACE(testing::Message() << problem.name << " xacc " << xacc);
      const std::vector<double> points = evaluated_points(problem.f, problem.a, problem.b, xacc);
      double lo = std::min(problem.a, problem.b), hi = std::max(problem.a, problem.b);
      const double f_lo = problem.f(lo);
      if (f_lo == 0.0 || problem.f(hi) == 0.0) continue;
      const double smallest =
          lo < 0.0 && hi > 0.0 ? xacc : allowed_error(xacc, std::min(std::fabs(lo), std::fabs(hi)));
      const double halvings_of = 2.0 * (0.5 * hi - 0.5 * lo) / smallest;
      if (!(smallest > 0.0) || !std::isfinite(halvings_of)) continue;
      // The half width allowed before the first point after the ends.
      double reach =
          std::ldexp(smallest, std::max(0, static_cast<int>(std::ceil(std::log2(halvings_of)))) + kSlack - 1);
      for (std::size_t k = 2; k < points.size(); ++k, reach *= 0.5) {
        const double half = 0.5 * hi - 0.5 * lo, mid = 0.5 * lo + 0.5 * hi;
        if (2.0 * half <= allowed_error(xacc, std::min(std::fabs(lo), std::fabs(hi))) ||
            !(mid > lo && mid < hi))
          break;  // converged: what follows is the zero test
        if (half >= reach) {
          ++binding;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(points[k]), std::bit_cast<std::uint64_t>(mid))
              << "point " << k << " " << points[k] << " in [" << lo << ", " << hi << "]";
        }
        const double value = problem.f(points[k]);
        if (value == 0.0) break;
        ((value < 0.0) == (f_lo < 0.0) ? lo : hi) = points[k];
      }
    }
  }
  EXPECT_GT(binding, 0) << "no case makes the budget bind";
}

TEST(RootBattery, TheZeroTestNeverEvaluatesOutsideTheStartingInterval) {
  // A pole with no room for the probe on one side, or on either: the probe
  // goes where there is room, or is not made (and the sign change counts as
  // a zero, as kestrum.h says). The pole lies between two doubles, so that
  // no evaluation meets it (an infinite value is no zero).
  auto pole = [](double x) { return 1.0 / ((x - 0.7) - 1e-17); };
  struct Case {
    const char* what;
    double a, b;
    Long status;
  };
  const Case cases[] = {
      {"room above only", 0.7 - 5e-10, 1.0, KESTRUM_ROOTFIND_NOT_A_ZERO},
      {"room below only", 0.0, 0.7 + 5e-10, KESTRUM_ROOTFIND_NOT_A_ZERO},
      {"no room", 0.7 - 3e-10, 0.7 + 3e-10, KESTRUM_ROOTFIND_FOUND},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (reversed ? " reversed" : ""));
      const Search search = run(&RootX::rootfind, pole, reversed ? c.b : c.a, reversed ? c.a : c.b, 1e-10);
      EXPECT_EQ(search.status, c.status);
      EXPECT_FALSE(search.outside);
    }
  }
}

TEST(RootBattery, SteepOrTinyZerosThatOpenTheProbeAreStillZeros) {
  // |f| at the converged ends stays large against the starting ends here,
  // so the search probes beyond the bracket; each is a true zero.
  struct Case {
    const char* what;
    RealFunction f;
    double a, b, xacc, root;
  };
  const Case cases[] = {
      {"steep line at a coarse accuracy", [](double x) { return 1e6 * (x - 0.3); }, 0.0, 1.0, 1e-4, 0.3},
      {"an end almost at the root", [](double x) { return x * x * x; }, -1e-100, 1.0, 1e-10, 0.0},
      {"steep exponential ramp", [](double x) { return std::exp(1e6 * (x - 0.25)) - 2.0; }, 0.0, 0.5, 1e-12,
       0.25 + std::log(2.0) * 1e-6},
      {"values near the underflow", [](double x) { return 1e-300 * (x - 0.5); }, 0.0, 1.0, 1e-3, 0.5},
      {"root by the end, probe beyond the far end", [](double x) { return 1e3 * (x - 0.9999); }, 0.0, 1.0,
       1e-3, 0.9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Search search = run(&RootX::rootfind, c.f, c.a, c.b, c.xacc);
    EXPECT_EQ(search.status, KESTRUM_ROOTFIND_FOUND);
    EXPECT_LE(std::fabs(search.x - c.root), allowed_error(c.xacc, c.root)) << "x " << search.x;
    EXPECT_FALSE(search.outside);
  }
}

TEST(RootBattery, EveryExtremumWithinTheAccuracy) {
  for (const ExtremumProblem& problem : kExtremumProblems) {
    for (double xacc : kAccuracies) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(testing::Message() << problem.name << " xacc " << xacc << (reversed ? " reversed" : ""));
        const double x1 = reversed ? problem.b : problem.a, x2 = reversed ? problem.a : problem.b;
        const Search search = run(&RootX::minmaxfind, problem.f, x1, x2, xacc);
        EXPECT_EQ(search.status, problem.maximum ? 2 : 1);
        EXPECT_LE(std::fabs(search.x - problem.x_star), allowed_error(xacc, search.x)) << "x " << search.x;
        EXPECT_EQ(search.y, problem.f(search.x));
      }
    }
  }
}

TEST(RootBattery, EveryPublishedMinimisationProblemEndsOnOneOfItsExtrema) {
  // The problems are multimodal: the search may settle on any interior
  // extremum, and must locate the one it reports to the accuracy, or to
  // where f's values stop telling points apart when that is coarser.
  int number = 0;
  for (const PublishedExtremumProblem& problem : kPublishedExtremumProblems) {
    ++number;
    ASSERT_NE(nearest_published_extremum(number, problem.a, false), nullptr) << problem.name;
    for (double xacc : {1e-6, 1e-10, 1e-14}) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(testing::Message() << problem.name << " xacc " << xacc << (reversed ? " reversed" : ""));
        const double x1 = reversed ? problem.b : problem.a, x2 = reversed ? problem.a : problem.b;
        const Search search = run(&RootX::minmaxfind, problem.f, x1, x2, xacc);
        ASSERT_TRUE(search.status == KESTRUM_MINMAXFIND_MINIMUM ||
                    search.status == KESTRUM_MINMAXFIND_MAXIMUM)
            << search.status;
        EXPECT_TRUE(
            locates_published_extremum(number, search.x, search.status == KESTRUM_MINMAXFIND_MAXIMUM, xacc))
            << "x " << search.x;
        EXPECT_EQ(search.y, problem.f(search.x));
        EXPECT_FALSE(search.outside);
      }
    }
  }
}

TEST(RootBattery, InterpolationIsExactForAnInverseQuadraticOrCubic) {
  // x(f) = 0.3 + f + f^2 and x(f) = 0.3 + f^3: once three (four) points are
  // known, inverse quadratic (cubic) interpolation lands on the root.
  struct Case {
    const char* what;
    RealFunction f;
    std::size_t landing;  // the evaluation that lands, the ends being 1 and 2
  };
  const Case cases[] = {
      {"inverse quadratic", [](double x) { return (-1.0 + std::sqrt(1.0 + 4.0 * (x - 0.3))) / 2.0; }, 4},
      {"inverse cubic", [](double x) { return std::cbrt(x - 0.3); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RootX root;
    root.InitNew();
    std::vector<double> abscissae;
    UserFunc userfunc = [&] {
      abscissae.push_back(root.xx());
      root.yy(c.f(root.xx()));
    };
    Double x = 0.0, y = 0.0;
    EXPECT_EQ(root.rootfind(0.1, 1.0, 1e-12, x, y, userfunc), KESTRUM_ROOTFIND_FOUND);
    ASSERT_GE(abscissae.size(), c.landing);
    EXPECT_NEAR(abscissae[c.landing - 1], 0.3, 1e-15);
  }
}

TEST(RootBattery, OnceAnEndIsWithinTheAccuracyOneMoreEvaluationClosesTheBracket) {
  // Smooth simple roots: the point that lands next to the root is followed
  // by one pushed just past it, and the search ends.
  struct Case {
    const char* what;
    RealFunction f;
    double a, b, root;
  };
  const Case cases[] = {
      {"wallis cubic", [](double x) { return (x * x - 2.0) * x - 5.0; }, 2.0, 3.0, 2.0945514815423265},
      {"cos x - x", [](double x) { return std::cos(x) - x; }, 0.0, 1.0, 0.7390851332151607},
      {"exp x - 2", [](double x) { return std::exp(x) - 2.0; }, -4.0, 4.0, std::numbers::ln2},
  };
  for (const Case& c : cases) {
    for (double xacc : {1e-10, 1e-12}) {
      SCOPED_TRACE(testing::Message() << c.what << " xacc " << xacc);
      RootX root;
      root.InitNew();
      std::vector<double> abscissae;
      double smallest_value = std::numeric_limits<double>::infinity();
      UserFunc userfunc = [&] {
        abscissae.push_back(root.xx());
        smallest_value = std::min(smallest_value, std::fabs(c.f(root.xx())));
        root.yy(c.f(root.xx()));
      };
      Double x = 0.0, y = 0.0;
      EXPECT_EQ(root.rootfind(c.a, c.b, xacc, x, y, userfunc), KESTRUM_ROOTFIND_FOUND);
      // f is monotonic here: the answer, the end of the final bracket where
      // |f| is smaller, has the smallest |f| the search has seen.
      EXPECT_EQ(std::fabs(y), smallest_value);
      std::size_t landing = 0;
      while (landing < abscissae.size() && std::fabs(abscissae[landing] - c.root) > 0.25 * xacc) ++landing;
      ASSERT_LT(landing, abscissae.size());
      EXPECT_LE(abscissae.size(), landing + 2);
    }
  }
}

TEST(RootBattery, InteriorPointsAloneBracketWhatTheStartShows) {
  // Golden points of equal value with their midpoint below or above both;
  // golden points falling towards an end with the parabola's vertex through
  // the three interior points below the third or, beyond it, above it. None
  // of these needs an end of the interval.
  struct Case {
    const char* what;
    RealFunction f;
    double a, b, x_star;
    Long status;
  };
  const Case cases[] = {
      {"tie, minimum at the midpoint", [](double x) { return std::pow(std::sin(x - 2.0), 2); }, 1.0, 3.0, 2.0,
       1},
      {"tie, maximum at the midpoint", [](double x) { return -(x - 0.5) * (x - 0.5); }, 0.0, 1.0, 0.5, 2},
      {"vertex below the third point", [](double x) { return (x - 0.3) * (x - 0.3); }, 0.0, 1.0, 0.3, 1},
      {"vertex beyond the third point, above it", [](double x) { return std::pow(std::fabs(x - 0.2), 1.5); },
       0.0, 1.0, 0.2, 1},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (reversed ? " reversed" : ""));
      const double x1 = reversed ? c.b : c.a, x2 = reversed ? c.a : c.b;
      RootX root;
      root.InitNew();
      bool end_evaluated = false;
      UserFunc userfunc = [&] {
        end_evaluated = end_evaluated || root.xx() == c.a || root.xx() == c.b;
        root.yy(c.f(root.xx()));
      };
      Double x = 0.0, y = 0.0;
      EXPECT_EQ(root.minmaxfind(x1, x2, 1e-10, x, y, userfunc), c.status);
      EXPECT_LE(std::fabs(x - c.x_star), allowed_error(1e-10, c.x_star)) << "x " << x;
      EXPECT_FALSE(end_evaluated);
    }
  }
}

TEST(RootBattery, ExtremaNextToAnEndAreFoundByTheWalksTowardsIt) {
  // Cusps a hundred accuracies from an end: neither the golden points nor a
  // parabola's vertex lands there, so only a walk that goes on to within
  // the accuracy of the end finds them.
  struct Case {
    const char* what;
    RealFunction f;
    double x_star;
    Long status;
  };
  const Case cases[] = {
      {"cusp minimum next to 0", [](double x) { return std::sqrt(std::fabs(x - 1e-8)); }, 1e-8, 1},
      {"cusp maximum next to 1", [](double x) { return -std::sqrt(std::fabs(x - (1.0 - 1e-8))); }, 1.0 - 1e-8,
       2},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (reversed ? " reversed" : ""));
      const Search search = run(&RootX::minmaxfind, c.f, reversed ? 1.0 : 0.0, reversed ? 0.0 : 1.0, 1e-10);
      EXPECT_EQ(search.status, c.status);
      EXPECT_LE(std::fabs(search.x - c.x_star), allowed_error(1e-10, c.x_star)) << "x " << search.x;
    }
  }
}

TEST(RootBattery, TheEvaluationLimitIsExactAndLeavesTheBestPointFound) {
  // A sign change at 0 asked to xacc 0 (about 1075 halvings from 1), and a
  // cusp at 1.5 in an interval 2e308 wide asked to 1e-10 (about 1500 golden
  // sections): both run into the limit, and the cells hold a point with
  // the smallest |f| (root) or the point with the smallest f (minimum) seen.
  struct Case {
    const char* what;
    Member member;
    RealFunction f;
    double x1, x2, xacc;
    Long status;
  };
  const Case cases[] = {
      {"rootfind", &RootX::rootfind, [](double x) { return x < 0.0 ? x - 1.0 : x + 1.0; }, -1.0, 2.0, 0.0,
       KESTRUM_ROOTFIND_MAX_ITERATIONS},
      {"minmaxfind", &RootX::minmaxfind, [](double x) { return std::sqrt(std::fabs(x - 1.5)); }, -1e308,
       1e308, 1e-10, KESTRUM_MINMAXFIND_MAX_ITERATIONS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RootX root;
    root.InitNew();
    int evaluations = 0;
    double best_x = 0.0, best = std::numeric_limits<double>::infinity();
    const bool roots = c.member == &RootX::rootfind;
    UserFunc userfunc = [&] {
      ++evaluations;
      const double x = root.xx(), y = c.f(x);
      if ((roots ? std::fabs(y) : y) < best) {
        best = roots ? std::fabs(y) : y;
        best_x = x;
      }
      root.yy(y);
    };
    Double x = 0.0, y = 0.0;
    EXPECT_EQ((root.*c.member)(c.x1, c.x2, c.xacc, x, y, userfunc), c.status);
    EXPECT_EQ(evaluations, KESTRUM_SEARCH_MAX_EVALUATIONS);
    EXPECT_EQ(y, c.f(x));
    EXPECT_EQ(roots ? std::fabs(y) : y, best);
    if (!roots) {
      EXPECT_EQ(x, best_x);  // |f| rounds to 1 at many points next to 0
    }
  }
}

TEST(RootBattery, EqualEndsCostOneEvaluation) {
  // An interval of one point holds no root of a non-zero f and no interior
  // extremum: f there is all there is to learn.
  for (Member member : {&RootX::rootfind, &RootX::minmaxfind}) {
    const Search search = run(
        member, [](double x) { return x * x + 1.0; }, 0.5, 0.5, 1e-10);
    EXPECT_EQ(search.status,
              member == &RootX::rootfind ? KESTRUM_ROOTFIND_NOT_BRACKETED : KESTRUM_MINMAXFIND_NO_EXTREMUM);
    EXPECT_EQ(search.evaluations, 1);
    EXPECT_EQ(search.x, 0.5);
    EXPECT_EQ(search.y, 1.25);
  }
}

TEST(RootBattery, AsymmetricKinksAreLocatedToTheAccuracy) {
  // |x - c| with different slopes either side: f's values resolve the kink
  // exactly, so the promise |x - c| <= xacc + 4 eps |c| must hold in full.
  for (const Kink& kink : kKinks) {
    for (double xacc : {1e-6, 1e-10, 1e-14}) {
      for (bool maximum : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "kink at " << kink.c << " slopes " << kink.left_slope << ", " << kink.right_slope
                     << " xacc " << xacc << (maximum ? " maximum" : ""));
        RootX root;
        root.InitNew();
        int evaluations = 0;
        UserFunc userfunc = [&] {
          ++evaluations;
          const double x = root.xx();
          root.yy(maximum ? -kink.at(x) : kink.at(x));
        };
        Double x = 0.0, y = 0.0;
        EXPECT_EQ(root.minmaxfind(kink.a, kink.b, xacc, x, y, userfunc), maximum ? 2 : 1);
        EXPECT_LE(std::fabs(x - kink.c), allowed_error(xacc, kink.c)) << "x " << x;
      }
    }
  }
}

TEST(RootBattery, KinksAtTheFinestAccuracyEndWithinItNotAtTheEvaluationLimit) {
  // With xacc 0 the bracket must close to a few ulps around the kink, where
  // the best point's distances to the ends and the point between them are
  // rounded: the search must still see that it is done. Kinks away from 0
  // (where the accuracy itself would be 0), slopes over six decades.
  std::mt19937_64 random(20261224);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int searched = 0;
  while (searched < 4000) {
    const double lo = 60.0 * unit(random) - 30.0, width = std::pow(10.0, 7.0 * unit(random) - 6.0);
    const double c = lo + width * (0.001 + 0.998 * unit(random));
    if (std::fabs(c) < 1e-3) continue;
    const double left = std::pow(10.0, 6.0 * unit(random) - 3.0),
                 right = std::pow(10.0, 6.0 * unit(random) - 3.0);
    ++searched;
    RootX root;
    root.InitNew();
    UserFunc userfunc = [&] {
      const double x = root.xx();
      root.yy(x < c ? left * (c - x) : right * (x - c));
    };
    Double x = 0.0, y = 0.0;
    const Long status = root.minmaxfind(lo, lo + width, 0.0, x, y, userfunc);
    ASSERT_EQ(status, KESTRUM_MINMAXFIND_MINIMUM)
        << "kink at " << c << " on [" << lo << ", " << lo + width << "] slopes " << left << ", " << right;
    ASSERT_LE(std::fabs(x - c), allowed_error(0.0, c)) << "kink at " << c << " x " << x;
  }
}

TEST(RootBattery, AnExtremumExactlyAtZeroIsReportedAtTheFinestAccuracies) {
  // At 0 the accuracy is xacc alone: with xacc 0 or subnormal, no bracket
  // narrowed by golden sections from a width of 1 reaches it within the
  // evaluation limit, yet the search that has met x = 0 must say it found it.
  struct Case {
    const char* what;
    RealFunction f;
    double a, b;
    Long status;
  };
  const Case cases[] = {
      {"x^2, values flat below 1e-162", [](double x) { return x * x; }, -1.0, 2.0, 1},
      {"|x| from a symmetric interval", [](double x) { return std::fabs(x); }, -1.0, 1.0, 1},
      {"max 1 - x^2", [](double x) { return 1.0 - x * x; }, -3.0, 3.0, 2},
      {"max -|x|, asymmetric slopes", [](double x) { return x < 0.0 ? 3.0 * x : -0.5 * x; }, -2.0, 2.0, 2},
  };
  for (const Case& c : cases) {
    for (double xacc : {0.0, 5e-324, 1e-320, 1e-310}) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.what << " xacc " << xacc << (reversed ? " reversed" : ""));
        const Search search = run(&RootX::minmaxfind, c.f, reversed ? c.b : c.a, reversed ? c.a : c.b, xacc);
        EXPECT_EQ(search.status, c.status) << "x " << search.x;
        EXPECT_LE(std::fabs(search.x), xacc);
        EXPECT_EQ(search.y, c.f(search.x));
        EXPECT_LT(search.evaluations, 100);
      }
    }
  }
}

TEST(RootBattery, AFlatBottomAboveZeroIsLocatedAsFarAsItsValuesResolveIt) {
  // 1 + (x-1)^4: values round to 1 within (eps)^(1/4) ~ 1.2e-4 of the
  // minimum, where no comparison of values can tell points apart.
  const Search search = run(
      &RootX::minmaxfind, [](double x) { return 1.0 + std::pow(x - 1.0, 4); }, -2.0, 3.0, 1e-12);
  EXPECT_EQ(search.status, 1);
  EXPECT_LE(std::fabs(search.x - 1.0), 2.0 * std::pow(std::numeric_limits<double>::epsilon(), 0.25));
  EXPECT_EQ(search.y, 1.0);
}

TEST(RootBattery, AnEndThatIsARootIsReturnedAtOnce) {
  auto line = [](double x) { return x - 1.0; };
  const Search at_first = run(&RootX::rootfind, line, 1.0, 3.0, 1e-10);
  EXPECT_EQ(at_first.status, 0);
  EXPECT_EQ(at_first.x, 1.0);
  EXPECT_EQ(at_first.evaluations, 1);
  const Search at_second = run(&RootX::rootfind, line, -2.0, 1.0, 1e-10);
  EXPECT_EQ(at_second.status, 0);
  EXPECT_EQ(at_second.x, 1.0);
  EXPECT_EQ(at_second.evaluations, 2);
}

TEST(RootBattery, ATinyAccuracyEndsAtAdjacentDoubles) {
  // xacc 0 asks for ulps: the search must end, not loop to its limit.
  const Search search = run(
      &RootX::rootfind, [](double x) { return std::exp(x) - 3.0; }, 0.0, 2.0, 0.0);
  EXPECT_EQ(search.status, 0);
  EXPECT_LE(std::fabs(search.x - std::log(3.0)), 4.0 * std::numeric_limits<double>::epsilon());
}

TEST(RootBattery, MinimumPreferredWhenBothAreInside) {
  // sin has its maximum at pi/2 and its minimum at 3 pi/2 inside [0, 2 pi].
  const Search search = run(
      &RootX::minmaxfind, [](double x) { return std::sin(x); }, 0.0, 2.0 * std::numbers::pi, 1e-10);
  EXPECT_EQ(search.status, 1);
  EXPECT_NEAR(search.x, 1.5 * std::numbers::pi, 1e-7);  // sin is flat there: f resolves x to ~1e-8
}

TEST(RootBattery, MonotonicFunctionHasNoExtremumAndLeavesTheSmallerEnd) {
  struct Case {
    RealFunction f;
    double x1, x2, smaller_end;
  };
  const Case cases[] = {
      {[](double x) { return std::exp(x); }, -1.0, 2.0, -1.0},
      {[](double x) { return -x * x * x; }, -1.0, 2.0, 2.0},
      {[](double) { return 4.0; }, 0.0, 1.0, 0.0},
      // Flat, then rising: points level with the end are no bracket.
      {[](double x) { return std::fmax(0.0, x - 0.5); }, 0.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    const Search search = run(&RootX::minmaxfind, c.f, c.x1, c.x2, 1e-10);
    EXPECT_EQ(search.status, -1);
    EXPECT_EQ(search.x, c.smaller_end);
    EXPECT_EQ(search.y, c.f(c.smaller_end));
  }
}

}  // namespace
