// SigProcX.interpolate and Spline_interpolate: brackets, formulas, scipy splines and traps.
#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

#include "sigproc/points.hpp"
#include "sigproc/sigproc_test_support.hpp"

namespace {

using namespace orvalisx;
using namespace sigproc_test;

double interp(SigProcX& s, const std::vector<double>& x, const std::vector<double>& y, double xwant) {
  return s.interpolate(static_cast<Long>(x.size()), std::span<const double>(x), std::span<const double>(y), xwant);
}

double spline(SigProcX& s, Boolean initialize, const std::vector<double>& x, const std::vector<double>& y,
              double xwant) {
  return s.Spline_interpolate(initialize, static_cast<Long>(x.size()), std::span<const double>(x),
                              std::span<const double>(y), xwant);
}

TEST(Interpolation, FewPoints) {
  Host host;
  NewSigProcX s(host);
  const double x[] = {2.0, 4.0, 6.0}, y[] = {7.0, 3.0, 1.0};
  for (double xwant : {-100.0, 2.0, 5.0, 1e300}) {
    EXPECT_EQ(s.interpolate(0, x[0], y[0], xwant), 0.0);
    EXPECT_EQ(s.Spline_interpolate(True, 0, x[0], y[0], xwant), 0.0);
    EXPECT_EQ(s.interpolate(-5, x[0], y[0], xwant), 0.0);
    EXPECT_EQ(s.interpolate(1, x[0], y[0], xwant), 7.0);
    EXPECT_EQ(s.Spline_interpolate(True, 1, x[0], y[0], xwant), 7.0);
  }
  // Two points: the line through them, inside and outside.
  struct Case {
    double xwant, expected;
  };
  for (const Case c : {Case{3.0, 5.0}, Case{4.0, 3.0}, Case{0.0, 11.0}, Case{10.0, -9.0}}) {
    EXPECT_EQ(s.interpolate(2, x[0], y[0], c.xwant), c.expected);
    EXPECT_EQ(s.Spline_interpolate(True, 2, x[0], y[0], c.xwant), c.expected);
  }
  const double same[] = {1.0, 1.0};
  EXPECT_EQ(s.interpolate(2, same[0], y[0], 3.0), 0.0);
  EXPECT_EQ(s.Spline_interpolate(False, 2, same[0], y[0], 3.0), 0.0);
}

TEST(Interpolation, ParabolaIsReproduced) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> d(-3.0, 3.0);
  Host host;
  NewSigProcX s(host);
  for (int trial = 0; trial < 200; ++trial) {
    const double a = d(rng), b = d(rng), c = 10 + d(rng);
    const std::size_t n = 3 + trial % 6;
    std::vector<double> x(n), y(n);
    double at = -5;
    for (std::size_t i = 0; i < n; ++i) {
      at += 0.1 + std::fabs(d(rng));
      x[i] = at;
      y[i] = (a * at + b) * at + c;
    }
    for (double xwant : {x[0] - 2, x[0], (x[0] + x[1]) / 2, x[n / 2], x[n - 1], x[n - 1] + 1.5}) {
      const double expected = (a * xwant + b) * xwant + c;
      EXPECT_TRUE(near_relative(expected, interp(s, x, y, xwant), 1e-12)) << trial << " at " << xwant;
    }
  }
}

TEST(Interpolation, ChoosesItsThreePoints) {
  Host host;
  NewSigProcX s(host);
  // Ordinates that no parabola through other points would give.
  const std::vector<double> x = {0, 1, 2, 3, 4};
  const std::vector<double> y = {0, 1, 8, 27, 64};
  // An abscissa x[i], 1 <= i <= n-2, gives y[i].
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(interp(s, x, y, x[i]), y[i]);
  // Points (i-1, i, i+1) bracket and extend to the right: 2.5 uses 2, 3, 4.
  const double a = 2.5;
  const double via_234 = 8 * (a - 3) * (a - 4) / 2 - 27 * (a - 2) * (a - 4) + 64 * (a - 2) * (a - 3) / 2;
  EXPECT_NEAR(interp(s, x, y, a), via_234, 1e-12);
  // Beyond the right end and in the last interval: the last three points.
  for (double xwant : {3.5, 4.0, 6.0}) {
    const double via_last = 8 * (xwant - 3) * (xwant - 4) / 2 - 27 * (xwant - 2) * (xwant - 4) +
                            64 * (xwant - 2) * (xwant - 3) / 2;
    EXPECT_NEAR(interp(s, x, y, xwant), via_last, 1e-9) << xwant;
  }
  // Below the left end: the first three.
  const double b = -1;
  EXPECT_NEAR(interp(s, x, y, b), 0 - 1 * b * (b - 2) + 8 * b * (b - 1) / 2, 1e-12);
  // A repeated abscissa among the three chosen: the middle ordinate.
  EXPECT_EQ(interp(s, {0, 1, 1, 5}, {3, 4, 9, 2}, 0.5), 4.0);
  EXPECT_EQ(interp(s, {0, 0, 2}, {3, 4, 9}, 1.0), 4.0);
}

TEST(Interpolation, ErrorsGiveZero) {
  Host host;
  NewSigProcX s(host);
  EXPECT_EQ(interp(s, {0, 1}, {1e308, -1e308}, 2.0), 0.0);            // overflow
  EXPECT_EQ(interp(s, {0, 1, 2}, {1e308, -1e308, 1e308}, 50.0), 0.0);  // overflow
  EXPECT_EQ(spline(s, True, {0, 1, 1, 2}, {1, 2, 3, 4}, 0.5), 0.0);    // equal abscissae in the setup
  EXPECT_EQ(spline(s, False, {0, 0, 1}, {1, 2, 3}, 0.0), 0.0);         // empty interval
  // A quiet NaN abscissa wanted passes through; it raises nothing.
  EXPECT_TRUE(std::isnan(interp(s, {0, 1, 2}, {1, 2, 4}, kNaN)));
  EXPECT_TRUE(std::isnan(spline(s, False, {0, 1, 2}, {1, 2, 4}, kNaN)));
}

TEST(Interpolation, SpanFormsCheckThePointsTheyRead) {
  Host host;
  NewSigProcX s(host);
  const std::vector<double> three = {1, 2, 3}, two = {1, 2};
  std::span<const double> none;
  EXPECT_EQ(error_number([&] { s.interpolate(3, three, two, 1.0); }), 9);
  EXPECT_EQ(error_number([&] { s.Spline_interpolate(True, 3, two, three, 1.0); }), 9);
  EXPECT_EQ(error_number([&] { s.interpolate(1, none, two, 1.0); }), 0);
  EXPECT_EQ(s.Spline_interpolate(True, 1, none, two, 1.0), 1.0);
  EXPECT_EQ(error_number([&] { s.interpolate(0, none, none, 1.0); }), 0);
}

TEST(Spline, MatchesScipyNaturalSplines) {
  for (const SplineFixture& f : kSplineFixtures) {
    Host host;
    NewSigProcX s(host);
    for (std::size_t q = 0; q < f.queries.size(); ++q) {
      const double value = spline(s, q == 0 ? True : False, f.x, f.y, f.queries[q]);
      EXPECT_TRUE(near_relative(f.values[q], value, 1e-12)) << f.x.size() << " points at " << f.queries[q];
    }
    // Recomputing on every call gives the same values.
    for (std::size_t q = 0; q < f.queries.size(); ++q)
      EXPECT_TRUE(near_relative(f.values[q], spline(s, True, f.x, f.y, f.queries[q]), 1e-12));
  }
}

TEST(Spline, WithoutSetupIsPiecewiseLinear) {
  const std::vector<double> x = {0, 1, 3, 4}, y = {2, 4, 0, 1};
  struct Case {
    double xwant, expected;
  };
  const Case cases[] = {{0.5, 3}, {2, 2}, {3.5, 0.5}, {-1, 0}, {5, 2}};
  for (Boolean initialize : {False, Boolean{1}}) {
    Host host;
    NewSigProcX s(host);
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(spline(s, initialize, x, y, c.xwant), c.expected);
  }
}

TEST(Spline, InitializeOneKeepsTheLastSecondDerivatives) {
  const SplineFixture& f = kSplineFixtures[0];
  Host host;
  NewSigProcX s(host);
  spline(s, True, f.x, f.y, 0.0);
  // Different ordinates on the same abscissae: evaluated with f's second derivatives.
  std::vector<double> shifted = f.y;
  for (double& v : shifted) v += 1;
  for (std::size_t q = 0; q < f.queries.size(); ++q)
    EXPECT_TRUE(near_relative(f.values[q] + 1, spline(s, 1, f.x, shifted, f.queries[q]), 1e-12));
}

TEST(Spline, StraightLineStaysStraight) {
  Host host;
  NewSigProcX s(host);
  const std::vector<double> x = {-2, -1.5, 0, 0.25, 3, 10}, y = {-5, -4, -1, -0.5, 5, 19};
  for (double xwant : {-4.0, -1.75, 0.1, 2.0, 7.0, 12.0})
    EXPECT_NEAR(spline(s, True, x, y, xwant), 2 * xwant - 1, 1e-12) << xwant;
}

TEST(Spline, NegativeCountRaisesSubscriptError) {
  Host host;
  NewSigProcX s(host);
  const double x = 1, y = 2;
  EXPECT_EQ(error_number([&] { s.Spline_interpolate(True, -1, x, y, 0.0); }), 9);
  EXPECT_EQ(error_number([&] { s.Spline_interpolate(False, -2147483647 - 1, x, y, 0.0); }), 9);
}

TEST(Spline, ResizingKeepsCommonValuesAndZeroesNewOnes) {
  const SplineFixture& f = kSplineFixtures[1];  // eight points
  Host host;
  NewSigProcX s(host);
  const double in_second = (f.x[1] + f.x[2]) / 2, in_sixth = (f.x[5] + f.x[6]) / 2;
  const double second = spline(s, True, f.x, f.y, in_second);
  spline(s, False, {0, 1}, {0, 1}, 0.5);  // indices 0..2 are kept
  EXPECT_EQ(spline(s, False, f.x, f.y, in_second), second);
  // s[5] and s[6] came back as zeros: the sixth interval is a straight line.
  const double t = (in_sixth - f.x[5]) / (f.x[6] - f.x[5]);
  EXPECT_NEAR(spline(s, False, f.x, f.y, in_sixth), f.y[5] + t * (f.y[6] - f.y[5]), 1e-12);
}

TEST(Spline, FailedSetupLeavesThePartialSweep) {
  Host host;
  NewSigProcX s(host);
  // x[3] = x[4]: the sweep stores s[1..3], then divides by zero in u[3].
  const std::vector<double> bad = {0, 1, 2, 3, 3, 5};
  EXPECT_EQ(spline(s, True, bad, {1, 2, 0, 4, 4, 1}, 0.5), 0.0);
  // The forward sweep's s[i] = (sig - 1) / (sig s[i-1] + 2) depends only on x.
  const double s1 = (0.5 - 1) / 2, s2 = (0.5 - 1) / (0.5 * s1 + 2);
  const std::vector<double> x = {0, 1, 2, 3, 4, 5}, y = {1, -1, 2, 0, 3, 1};
  const double xwant = 1.25, a = 0.75, b = 0.25;
  const double expected = (y[1] * a + y[2] * b) + ((a * a * a - a) * s1 + (b * b * b - b) * s2) / 6;
  EXPECT_NEAR(spline(s, False, x, y, xwant), expected, 1e-14);
  // s[4] and s[5] were not reached: still zero.
  EXPECT_DOUBLE_EQ(spline(s, False, x, y, 4.5), 2.0);
}

TEST(BracketScan, SameAnswerAsThePlainScanForAnyOrder) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> d(0.0, 1.0);
  for (int trial = 0; trial < 3000; ++trial) {
    const Long n = static_cast<Long>(rng() % 300);
    std::vector<double> x(static_cast<std::size_t>(n) + 1);
    const bool sorted = trial % 3 == 0;
    double at = 0;
    for (double& v : x) {
      at += d(rng);
      v = sorted ? at : d(rng) * 10;
      if (rng() % 40 == 0) v = kNaN;
    }
    const double xwant = trial % 50 == 0 ? kNaN : d(rng) * (sorted ? at : 10.5);
    const Long first = std::min(n, static_cast<Long>(rng() % 3));
    Long expected = n;
    for (Long i = first; i < n; ++i)
      if (std::isgreaterequal(x[static_cast<std::size_t>(i)], xwant)) {
        expected = i;
        break;
      }
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(detail::sigproc::first_at_or_above(x.data(), first, n, xwant), expected) << trial;
    EXPECT_EQ(std::fetestexcept(FE_INVALID), 0) << trial;
  }
}

}  // namespace
