// The root and extremum batteries through RootX, at two accuracies and both end orders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "orvalisx/rootx.hpp"
#include "root/battery.hpp"

namespace {

using namespace orvalisx;
using namespace orvalisx::test::root;

constexpr double kAccuracies[] = {1e-10, 1e-14};

/// A search's result and what it cost.
struct Search {
  Long status;
  double x, y;
  int evaluations;
};

template <class Member>
Search run(Member member, RealFunction f, double x1, double x2, double xacc) {
  RootX root;
  root.InitNew();
  Search search{0, 0.0, 0.0, 0};
  UserFunc userfunc = [&] {
    ++search.evaluations;
    root.yy(f(root.xx()));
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
        EXPECT_LE(search.evaluations, bisection_evaluations(problem, xacc) + 2);
      }
    }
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
  const Search search = run(&RootX::rootfind, [](double x) { return std::exp(x) - 3.0; }, 0.0, 2.0, 0.0);
  EXPECT_EQ(search.status, 0);
  EXPECT_LE(std::fabs(search.x - std::log(3.0)), 4.0 * std::numeric_limits<double>::epsilon());
}

TEST(RootBattery, MinimumPreferredWhenBothAreInside) {
  // sin has its maximum at pi/2 and its minimum at 3 pi/2 inside [0, 2 pi].
  const Search search = run(&RootX::minmaxfind, [](double x) { return std::sin(x); }, 0.0, 2.0 * std::numbers::pi, 1e-10);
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
  };
  for (const Case& c : cases) {
    const Search search = run(&RootX::minmaxfind, c.f, c.x1, c.x2, 1e-10);
    EXPECT_EQ(search.status, -1);
    EXPECT_EQ(search.x, c.smaller_end);
    EXPECT_EQ(search.y, c.f(c.smaller_end));
  }
}

}  // namespace
