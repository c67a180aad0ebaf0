// LeastSqX: FitData's steps and edge cases, the fitted-model members and persistence.
#include "orvalisx/leastsqx.hpp"

#include <gtest/gtest.h>
#include <kestrum.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

#include "orvalisx/error.hpp"

namespace orvalisx {
namespace {

// Statuses of the companion library's LS_FUNC3 (kestrum.h).
constexpr Long kConverged = 0;
constexpr Long kTooFewPoints = -3;
constexpr Long kRankDeficient = -4;
constexpr Long kNotFinite = -7;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUntouched = -12345.0;

Long error_number(const std::function<void()>& body) {
  try {
    body();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return 0;
}

/// Runs body on a thread of its own, whose per-thread state is fresh.
void on_fresh_thread(const std::function<void()>& body) { std::thread(body).join(); }

class LeastSqXTest : public ::testing::Test {
 protected:
  void SetUp() override { fitter.InitNew(); }

  /// FitData over vectors; co and stddev are sized numco (at least 1).
  Long fit(std::vector<double> x, std::vector<double> y, std::vector<double> sig, Long numco,
           const UserFunc& model = {}) {
    co.resize(static_cast<std::size_t>(std::max<Long>(numco, 1)), 0.0);
    stddev.assign(co.size(), kUntouched);
    return fitter.FitData(static_cast<Long>(x.size()), numco, x, y, sig, model, co, stddev, chi_square);
  }

  StandaloneContainer container;
  LeastSqX fitter{container};
  std::vector<double> co, stddev;
  double chi_square = kUntouched;
};

enum class FixtureModel { polynomial, decay, peak, root_line };

struct FitFixture {
  const char* name;
  FixtureModel model;
  std::vector<double> x, y, sig, start, coefficients, deviations;
  double chi_square;
};
#include "leastsq/fit_fixtures.inc"

double polynomial(const std::vector<double>& c, double x) {
  double y = 0.0;
  for (std::size_t k = c.size(); k-- > 0;) y = y * x + c[k];
  return y;
}

std::vector<double> grid(double from, double to, int count) {
  std::vector<double> x;
  for (int i = 0; i < count; ++i) x.push_back(from + (to - from) * i / (count - 1));
  return x;
}

TEST_F(LeastSqXTest, RecoversExactPolynomials) {
  struct Case {
    std::vector<double> coefficients, x;
  };
  const Case cases[] = {
      {{2.0}, grid(-1.0, 1.0, 7)},
      {{1.0, -2.0, 0.5}, grid(-3.0, 4.0, 30)},               // c1 + c2 x + c3 x^2
      {{0.3, 1e3, -2e2, 5.0, 1e-2}, grid(0.0, 40.0, 50)},    // badly scaled columns
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, grid(1.0, 40.0, 40)},    // ill-conditioned; y exact
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coefficients.size());
    std::vector<double> y, sig(c.x.size(), 1.0);
    for (double x : c.x) y.push_back(polynomial(c.coefficients, x));
    const std::vector<double>& x = c.x;
    Long m = static_cast<Long>(c.coefficients.size());
    ASSERT_EQ(fit(x, y, sig, m), kConverged);
    for (Long k = 0; k < m; ++k) {
      EXPECT_NEAR(co[k], c.coefficients[k], 1e-9 * std::fabs(c.coefficients[k]));
      EXPECT_DOUBLE_EQ(fitter.getcoefficients(k), co[k]);
      EXPECT_GT(stddev[k], 0.0);
    }
    EXPECT_LT(chi_square, 1e-18 * std::inner_product(y.begin(), y.end(), y.begin(), 0.0));
    EXPECT_EQ(fitter.numcoeff(), m);
  }
}

// A weighted straight line against the closed-form solution and its variances.
TEST_F(LeastSqXTest, WeightedLineMatchesClosedForm) {
  std::vector<double> x = {0.5, 1.0, 2.0, 3.5, 5.0, 7.0}, y = {1.1, 1.9, 4.2, 6.8, 10.3, 13.9},
                      sig = {0.1, 0.2, 0.2, 0.5, 0.3, 1.0};
  double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    double w = 1.0 / (sig[i] * sig[i]);
    s += w, sx += w * x[i], sy += w * y[i], sxx += w * x[i] * x[i], sxy += w * x[i] * y[i];
  }
  double delta = s * sxx - sx * sx;
  double a = (sxx * sy - sx * sxy) / delta, b = (s * sxy - sx * sy) / delta;
  double chi = 0;
  for (std::size_t i = 0; i < x.size(); ++i) chi += std::pow((y[i] - a - b * x[i]) / sig[i], 2);

  ASSERT_EQ(fit(x, y, sig, 2), kConverged);
  EXPECT_NEAR(co[0], a, 1e-12 * std::fabs(a));
  EXPECT_NEAR(co[1], b, 1e-12 * std::fabs(b));
  EXPECT_NEAR(stddev[0], std::sqrt(sxx / delta), 1e-12);
  EXPECT_NEAR(stddev[1], std::sqrt(s / delta), 1e-12);
  EXPECT_NEAR(chi_square, chi, 1e-12 * chi);
}

// Fits whose answers were worked out in 50-digit arithmetic: each has
// coefficients of very different sizes, so the pivoted factorisations
// reorder the columns and the deviations must be put back in order; the
// peak's deviations need difference steps on the scale of its width.
TEST_F(LeastSqXTest, MatchesFiftyDigitFits) {
  UserFunc decay = [this] {
    double b1 = fitter.getcoefficients(0), b2 = fitter.getcoefficients(1), b3 = fitter.getcoefficients(2);
    fitter.yy(b1 * std::exp(-b2 * fitter.xx()) + b3);
  };
  UserFunc peak = [this] {
    double b1 = fitter.getcoefficients(0), b2 = fitter.getcoefficients(1), b3 = fitter.getcoefficients(2);
    double u = (fitter.xx() - b3) / b2;
    fitter.yy(b1 / b2 * std::exp(-0.5 * u * u));
  };
  UserFunc root_line = [this] {
    double b1 = fitter.getcoefficients(0), b2 = fitter.getcoefficients(1), b3 = fitter.getcoefficients(2);
    fitter.yy(b1 + b2 * std::sqrt(fitter.xx()) + b3 * fitter.xx());
  };
  for (const FitFixture& f : kFitFixtures) {
    SCOPED_TRACE(f.name);
    const bool built_in = f.model == FixtureModel::polynomial;
    const bool linear = built_in || f.model == FixtureModel::root_line;
    co = f.start;
    stddev.assign(co.size(), kUntouched);
    const UserFunc model = built_in                         ? UserFunc{}
                           : f.model == FixtureModel::decay ? decay
                           : f.model == FixtureModel::peak  ? peak
                                                            : root_line;
    ASSERT_EQ(fitter.FitData(static_cast<Long>(f.x.size()), static_cast<Long>(co.size()), f.x, f.y, f.sig,
                             model, co, stddev, chi_square),
              kConverged);
    // The linear solves are good to rounding; Levenberg-Marquardt's
    // deviations come from a difference Jacobian.
    const double coef_tolerance = linear ? 1e-13 : 1e-8, sd_tolerance = linear ? 1e-13 : 1e-7;
    for (std::size_t k = 0; k < co.size(); ++k) {
      EXPECT_NEAR(co[k], f.coefficients[k], coef_tolerance * std::fabs(f.coefficients[k])) << k;
      EXPECT_NEAR(stddev[k], f.deviations[k], sd_tolerance * f.deviations[k]) << k;
    }
    EXPECT_NEAR(chi_square, f.chi_square, 1e-10 * f.chi_square);
  }
}

// The polynomial fits of the 50-digit fixtures through LS_FUNC3_POLYNOMIAL
// with the constant held at its fitted value: the other coefficients'
// optimum is then theirs in the full fit, and so is chi-square.
TEST(LsFunc3HeldCoefficient, ConstantHeldAtItsFittedValueLeavesTheFullFit) {
  struct Cells {
    std::vector<double> coef, basis = std::vector<double>(101, 0.0);
    double eval_x = 0.0, eval_y = 0.0;
  };
  auto model = [](void* context) -> int32_t {
    auto& cells = *static_cast<Cells*>(context);
    double value = 0.0, power = 1.0;
    for (std::size_t k = 1; k < cells.coef.size(); ++k, power *= cells.eval_x) {
      cells.basis[k - 1] = power;
      value = power * cells.coef[k] + value;
    }
    cells.eval_y = value;
    return 0;
  };
  for (const FitFixture& f : kFitFixtures) {
    if (f.model != FixtureModel::polynomial) continue;
    SCOPED_TRACE(f.name);
    const std::size_t m = f.coefficients.size();
    std::vector<double> x{0.0}, y{0.0}, sig{0.0};
    x.insert(x.end(), f.x.begin(), f.x.end());
    y.insert(y.end(), f.y.begin(), f.y.end());
    sig.insert(sig.end(), f.sig.begin(), f.sig.end());
    Cells cells;
    cells.coef.assign(m + 1, 0.0);
    cells.coef[1] = f.coefficients[0];
    std::vector<int32_t> flags(m + 1, 1);
    flags[1] = 0;
    kestrum_function function{model, &cells};
    double chi_square = 0.0;
    ASSERT_EQ(LS_FUNC3_POLYNOMIAL(x.data(), y.data(), sig.data(), static_cast<int32_t>(f.x.size()),
                                  cells.coef.data(), flags.data(), static_cast<int32_t>(m), &cells.eval_x,
                                  &cells.eval_y, cells.basis.data(), &chi_square, &function),
              KESTRUM_OK);
    EXPECT_EQ(cells.coef[1], f.coefficients[0]);
    for (std::size_t k = 1; k < m; ++k)
      EXPECT_NEAR(cells.coef[k + 1], f.coefficients[k], 1e-13 * std::fabs(f.coefficients[k])) << k;
    EXPECT_NEAR(chi_square, f.chi_square, 1e-10 * f.chi_square);
  }
}

TEST_F(LeastSqXTest, SigmaNotAboveZeroCountsAsOne) {
  std::vector<double> x = {1, 2, 3, 4, 5}, y = {1, 2, 3, 4, 10};
  std::vector<double> sig = {0.0, -2.5, kNaN, 1.0, 2.0};
  const std::vector<double> before = sig;
  ASSERT_EQ(fit(x, y, sig, 1), kConverged);
  // Weights 1, 1, 1, 1 and 1/4.
  EXPECT_NEAR(co[0], (1 + 2 + 3 + 4 + 10 / 4.0) / 4.25, 1e-14);
  EXPECT_NEAR(stddev[0], std::sqrt(1 / 4.25), 1e-14);
  EXPECT_EQ(std::memcmp(sig.data(), before.data(), sig.size() * sizeof(double)), 0);
}

TEST_F(LeastSqXTest, HundredCoefficientsAreFitted) {
  // A host model in which coefficient k is the value at x = k.
  std::vector<double> x, y, sig(100, 1.0);
  for (int k = 1; k <= 100; ++k) x.push_back(k), y.push_back(std::sin(k));
  UserFunc model = [this] { fitter.yy(fitter.getcoefficients(static_cast<Long>(fitter.xx()) - 1)); };
  ASSERT_EQ(fit(x, y, sig, 100, model), kConverged);
  for (int k = 0; k < 100; ++k) {
    EXPECT_NEAR(co[k], y[k], 1e-12);
    EXPECT_NEAR(stddev[k], 1.0, 1e-9);
  }
  EXPECT_NEAR(fitter.getcoefficients(99), y[99], 1e-12);
}

TEST_F(LeastSqXTest, HundredAndOneCoefficientsEndWithMinusOne) {
  std::vector<double> x = {1, 2, 3}, y = {1, 2, 3}, sig = {1, 1, 1};
  std::vector<double> start(101);
  for (int k = 0; k < 101; ++k) start[k] = 0.5 * k;
  co = start;
  stddev.assign(101, kUntouched);
  int calls = 0;
  UserFunc model = [&] { ++calls; };
  EXPECT_EQ(fitter.FitData(3, 101, x, y, sig, model, co, stddev, chi_square), -1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(fitter.numcoeff(), 101);
  EXPECT_EQ(co, start);
  EXPECT_TRUE(std::all_of(stddev.begin(), stddev.end(), [](double v) { return v == kUntouched; }));
  EXPECT_EQ(chi_square, kUntouched);
  for (Long k = 0; k < 100; ++k) EXPECT_EQ(fitter.getcoefficients(k), start[k]);
}

TEST_F(LeastSqXTest, NoCoefficientsGiveChiSquareOfTheZeroModel) {
  fit({1, 2}, {1, 2}, {1, 1}, 2);  // numcoeff 2 first
  ASSERT_EQ(fit({1, 2, 3}, {3, -4, 12}, {1, 2, 4}, 0), kConverged);
  EXPECT_DOUBLE_EQ(chi_square, 9 + 4 + 9);
  EXPECT_EQ(co[0], 0.0);  // not written
  EXPECT_EQ(stddev[0], kUntouched);
  EXPECT_EQ(fitter.numcoeff(), 0);
}

TEST_F(LeastSqXTest, LibraryStatusesArePassedOn) {
  EXPECT_EQ(fit({}, {}, {}, 2), kTooFewPoints);  // numpoints 0 reaches the library
  EXPECT_EQ(fit({1, 2}, {1, 2}, {1, 1}, 3), kTooFewPoints);
  EXPECT_EQ(fit({2, 2, 2}, {1, 2, 3}, {1, 1, 1}, 2), kRankDeficient);
  EXPECT_EQ(co[0], 0.0);  // starting values stay
  UserFunc not_finite = [this] { fitter.yy(kNaN); };
  EXPECT_EQ(fit({1, 2, 3}, {1, 2, 3}, {1, 1, 1}, 1, not_finite), kNotFinite);
}

// Whatever point a fit fails at, the library leaves the starting values,
// zero deviations and a NaN chi-square, and FitData hands those back:
// nothing of the previous fit leaks into the results.
TEST_F(LeastSqXTest, FailedFitsLeaveTheDocumentedState) {
  constexpr Long kBadArgument = -2;
  struct Case {
    const char* what;
    std::vector<double> x, y;
    bool nan_model;
    Long status;
  };
  const Case cases[] = {
      {"NaN abscissa", {1, kNaN, 3, 4}, {1, 2, 3, 4}, false, kBadArgument},
      {"infinite ordinate", {1, 2, 3, 4}, {1, 2, std::numeric_limits<double>::infinity(), 4}, false, kBadArgument},
      {"too few points", {1}, {1}, false, kTooFewPoints},
      {"dependent columns", {2, 2, 2, 2}, {1, 2, 3, 4}, false, kRankDeficient},
      {"model value NaN", {1, 2, 3, 4}, {1, 2, 3, 4}, true, kNotFinite},
  };
  UserFunc nan_model = [this] { fitter.yy(kNaN); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(fit({0, 1, 2, 3, 4}, {1, 3, 2, 5, 4}, {1, 1, 1, 1, 1}, 2), kConverged);
    ASSERT_GT(stddev[1], 0.0);
    ASSERT_GT(chi_square, 0.0);
    co = {0.5, 0.25};
    std::vector<double> sig(c.x.size(), 1.0);
    EXPECT_EQ(fitter.FitData(static_cast<Long>(c.x.size()), 2, c.x, c.y, sig, c.nan_model ? nan_model : UserFunc{},
                             co, stddev, chi_square),
              c.status);
    EXPECT_EQ(co, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(fitter.getcoefficients(0), 0.5);
    EXPECT_EQ(fitter.getcoefficients(1), 0.25);
    EXPECT_EQ(stddev, (std::vector<double>{0.0, 0.0}));
    EXPECT_TRUE(std::isnan(chi_square));
  }
}

TEST_F(LeastSqXTest, NegativeCountsRaiseSubscriptError) {
  fit({1, 2, 3}, {1, 2, 3}, {1, 1, 1}, 2);
  double x = 1, y = 1, sig = 1, c = 7, sd = kUntouched, chi = kUntouched;
  EXPECT_EQ(error_number([&] { fitter.FitData(-1, 2, x, y, sig, {}, c, sd, chi); }), err::subscript);
  EXPECT_EQ(error_number([&] { fitter.FitData(1, -1, x, y, sig, {}, c, sd, chi); }), err::subscript);
  EXPECT_EQ(fitter.numcoeff(), 2);
  EXPECT_EQ(c, 7.0);
  EXPECT_EQ(chi, kUntouched);
}

TEST_F(LeastSqXTest, ArithmeticFaultInTheModelEndsWithMinusOne) {
  // x^2 overflows in the built-in polynomial.
  co = {1.0, 1.0, 1.0};
  stddev.assign(3, kUntouched);
  std::vector<double> x = {1.0, 1e200, 2.0, 3.0}, y = {1, 2, 3, 4}, sig = {1, 1, 1, 1};
  EXPECT_EQ(fitter.FitData(4, 3, x, y, sig, {}, co, stddev, chi_square), -1);
  EXPECT_EQ(co, (std::vector<double>{1.0, 1.0, 1.0}));
  EXPECT_EQ(stddev[0], kUntouched);
  EXPECT_EQ(chi_square, kUntouched);
}

TEST_F(LeastSqXTest, HostErrorsEndTheFitOrReachTheCaller) {
  std::vector<double> x = {1, 2, 3}, y = {1, 2, 3}, sig = {1, 1, 1};
  // 382 from setting yy in design mode is a run-time error: -1.
  container.set_user_mode(false);
  UserFunc sets_yy = [this] { fitter.yy(1.0); };
  EXPECT_EQ(fit(x, y, sig, 1, sets_yy), -1);
  EXPECT_EQ(stddev[0], kUntouched);
  container.set_user_mode(true);
  // Any other exception passes through unchanged.
  struct HostFailure {};
  UserFunc throws = [] { throw HostFailure{}; };
  EXPECT_THROW(fit(x, y, sig, 1, throws), HostFailure);
  EXPECT_EQ(stddev[0], kUntouched);
}

// A host model that fails in the middle of Levenberg-Marquardt, after 200
// evaluations: the fit ends (-1 for a run-time error, the host's own
// exception passed on), the caller's arrays are untouched and the thread's
// coefficients are the starting values again, not the trial values of the
// step that was being evaluated.
TEST_F(LeastSqXTest, FailureInsideLevenbergMarquardtRestoresTheStart) {
  struct HostFailure {};
  const std::vector<double> start = {30.0, 0.3, 1.0};
  std::vector<double> x = grid(0.0, 12.0, 20), y, sig(x.size(), 0.1);
  for (double t : x) y.push_back(40.0 * std::exp(-0.45 * t) + 2.5);
  for (bool runtime_error : {true, false}) {
    SCOPED_TRACE(runtime_error ? "run-time error" : "host exception");
    long evaluations = 0;
    UserFunc model = [&] {
      if (++evaluations > 200) {
        if (runtime_error) raise_error(err::overflow);
        throw HostFailure{};
      }
      double b1 = fitter.getcoefficients(0), b2 = fitter.getcoefficients(1), b3 = fitter.getcoefficients(2);
      fitter.yy(b1 * std::exp(-b2 * fitter.xx()) + b3);
    };
    co = start;
    stddev.assign(3, kUntouched);
    chi_square = kUntouched;
    auto run = [&] { return fitter.FitData(20, 3, x, y, sig, model, co, stddev, chi_square); };
    if (runtime_error) {
      EXPECT_EQ(run(), -1);
    } else {
      EXPECT_THROW(run(), HostFailure);
    }
    EXPECT_EQ(evaluations, 201);
    EXPECT_EQ(co, start);
    EXPECT_EQ(stddev, std::vector<double>(3, kUntouched));
    EXPECT_EQ(chi_square, kUntouched);
    for (Long k = 0; k < 3; ++k) EXPECT_EQ(fitter.getcoefficients(k), start[k]) << k;
  }
}

TEST_F(LeastSqXTest, NonlinearHostModelConverges) {
  // y = b1 (1 - exp(-b2 x)), exact data.
  std::vector<double> x, y, sig;
  for (int i = 1; i <= 20; ++i) {
    x.push_back(10.0 * i);
    y.push_back(250.0 * (1 - std::exp(-5e-4 * x.back())));
    sig.push_back(1.0);
  }
  UserFunc model = [this] {
    fitter.yy(fitter.getcoefficients(0) * (1 - std::exp(-fitter.getcoefficients(1) * fitter.xx())));
  };
  co = {500.0, 1e-4};
  stddev.assign(2, 0.0);
  ASSERT_EQ(fitter.FitData(20, 2, x, y, sig, model, co, stddev, chi_square), kConverged);
  EXPECT_NEAR(co[0], 250.0, 1e-7);
  EXPECT_NEAR(co[1], 5e-4, 1e-13);
  EXPECT_LT(chi_square, 1e-18);
  EXPECT_GT(stddev[0], 0.0);
}

// A host model of four predictors (columns of a Hadamard matrix, the first
// all ones) that writes no basis values. The ordinates are the design times
// known coefficients plus a residual orthogonal to every column, so the
// least-squares solution is those coefficients, each with deviation
// sig / sqrt(n), and chi-square is |residual|^2 / sig^2.
TEST_F(LeastSqXTest, LinearHostModelIsSolvedExactly) {
  constexpr int kPoints = 8, kPredictors = 4;
  auto hadamard = [](int i, int j) { return std::popcount(static_cast<unsigned>(i & j)) % 2 == 0 ? 1.0 : -1.0; };
  const std::vector<double> truth = {2.5, -1.25, 3e3, 1e-3};
  const double sig_value = 0.5;
  std::vector<double> x, y, sig(kPoints, sig_value);
  double residual_norm2 = 0.0;
  for (int i = 0; i < kPoints; ++i) {
    double value = 0.0, residual = 0.1 * hadamard(i, 5) - 0.2 * hadamard(i, 6) + 0.05 * hadamard(i, 7);
    for (int j = 0; j < kPredictors; ++j) value += truth[j] * hadamard(i, j);
    x.push_back(i);
    y.push_back(value + residual);
    residual_norm2 += residual * residual;
  }
  long evaluations = 0;
  UserFunc model = [&] {
    ++evaluations;
    int i = static_cast<int>(fitter.xx());
    double value = 0.0;
    for (int j = 0; j < kPredictors; ++j) value += fitter.getcoefficients(j) * hadamard(i, j);
    fitter.yy(value);
  };
  co = {1.0, 1.0, 1.0, 1.0};
  stddev.assign(kPredictors, kUntouched);
  ASSERT_EQ(fitter.FitData(kPoints, kPredictors, x, y, sig, model, co, stddev, chi_square), kConverged);
  for (int j = 0; j < kPredictors; ++j) {
    EXPECT_NEAR(co[j], truth[j], 1e-12 * 3e3);
    EXPECT_EQ(fitter.getcoefficients(j), co[j]);
    EXPECT_NEAR(stddev[j], sig_value / std::sqrt(kPoints), 1e-15);
  }
  EXPECT_NEAR(chi_square, residual_norm2 / (sig_value * sig_value), 1e-12);
  // A direct solve: a few model calls per point, no iterations.
  EXPECT_LE(evaluations, 1 + kPoints * (kPredictors + 3));
}

// y = b1 x + b2 x^2 + b1 b2 x^3 / 10 is linear along every coordinate axis, so
// probes at 0 and at the unit vectors alone would take it for linear; the
// checks at the start and at a mixed point must send it to the iterative
// fit, which finds the true coefficients (3, -2).
TEST_F(LeastSqXTest, NonlinearHostModelIsNotTakenForLinear) {
  std::vector<double> x = grid(-2.0, 2.0, 15), y, sig(x.size(), 1.0);
  for (double t : x) y.push_back(3 * t - 2 * t * t - 0.6 * t * t * t);
  UserFunc model = [this] {
    double t = fitter.xx(), b1 = fitter.getcoefficients(0), b2 = fitter.getcoefficients(1);
    fitter.yy(b1 * t + b2 * t * t + 0.1 * b1 * b2 * t * t * t);
  };
  const std::vector<double> starts[] = {{0.0, 0.0}, {1.0, 1.0}, {2.5, -1.5}};
  for (const std::vector<double>& start : starts) {
    SCOPED_TRACE(start[0]);
    co = start;
    stddev.assign(2, 0.0);
    ASSERT_EQ(fitter.FitData(static_cast<Long>(x.size()), 2, x, y, sig, model, co, stddev, chi_square), kConverged);
    EXPECT_NEAR(co[0], 3.0, 1e-9);
    EXPECT_NEAR(co[1], -2.0, 1e-9);
    EXPECT_LT(chi_square, 1e-16);
  }
}

// A fit started from inside a host model shares the thread's fit state, so
// the outer fit's result is not meaningful; but both run on designs of their
// own, the outer one writes no more than its one coefficient (the sanitizer
// build checks the memory) and the inner one is right.
TEST_F(LeastSqXTest, FitInsideAModelRunsOnItsOwnDesign) {
  LeastSqX inner{container};
  inner.InitNew();
  std::vector<double> inner_co(2), inner_sd(2);
  double inner_chi = kUntouched;
  Long inner_status = kUntouched;
  UserFunc model = [&] {
    double x = fitter.xx();
    if (inner_status == kUntouched) {
      std::vector<double> ix = grid(0.0, 1.0, 200), iy, isig(ix.size(), 1.0);
      for (double t : ix) iy.push_back(1.0 + 2.0 * t);
      inner_status = inner.FitData(200, 2, ix, iy, isig, {}, inner_co, inner_sd, inner_chi);
    }
    fitter.yy(fitter.getcoefficients(0) * x);
  };
  std::vector<double> x = grid(1.0, 3.0, 50), y(x.size(), 1.0), sig(x.size(), 1.0);
  co = {0.5};
  stddev.assign(1, 0.0);
  fitter.FitData(50, 1, x, y, sig, model, co, stddev, chi_square);
  ASSERT_EQ(inner_status, kConverged);
  EXPECT_NEAR(inner_co[0], 1.0, 1e-12);
  EXPECT_NEAR(inner_co[1], 2.0, 1e-12);
}

// The points of a fit are its own while a fit started from inside its model
// runs on fewer points: the outer model is only ever asked for its own
// abscissas.
TEST_F(LeastSqXTest, AFitInsideAModelLeavesTheOuterFitsPointsAlone) {
  LeastSqX inner{container};
  inner.InitNew();
  const std::vector<double> x = grid(1.0, 3.0, 50), y(x.size(), 1.0), sig(x.size(), 1.0);
  const std::vector<double> ix = grid(10.0, 11.0, 20), iy(ix.size(), 2.0), isig(ix.size(), 1.0);
  std::vector<double> inner_co(2), inner_sd(2);
  double inner_chi = 0.0;
  int foreign = 0, calls = 0;
  UserFunc model = [&] {
    const double at = fitter.xx();
    foreign += std::find(x.begin(), x.end(), at) == x.end();
    if (++calls % 7 == 0) inner.FitData(20, 2, ix, iy, isig, {}, inner_co, inner_sd, inner_chi);
    fitter.yy(1.0 + 0.0 * at);
  };
  co = {0.5};
  stddev.assign(1, 0.0);
  fitter.FitData(50, 1, x, y, sig, model, co, stddev, chi_square);
  EXPECT_GT(calls, 50);
  EXPECT_EQ(foreign, 0);
}

TEST_F(LeastSqXTest, HostModelDelegatingToPolynomialBasis) {
  // The built-in model evaluated at x = 0 gives c1; a host model that calls
  // it is fitted as the built-in one is.
  std::vector<double> x = {0.0, 1.0, 2.0, 3.0}, y = {1.0, 6.0, 17.0, 34.0}, sig(4, 1.0);
  double at_zero = kNaN;
  UserFunc model = [&] {
    fitter.polynomial_basis();
    if (fitter.xx() == 0.0 && std::isnan(at_zero)) at_zero = fitter.yy();
  };
  co = {2.0, 3.0, 4.0};
  stddev.assign(3, 0.0);
  ASSERT_EQ(fitter.FitData(4, 3, x, y, sig, model, co, stddev, chi_square), kConverged);
  EXPECT_EQ(at_zero, 2.0);
  EXPECT_NEAR(co[0], 1.0, 1e-12);
  EXPECT_NEAR(co[1], 2.0, 1e-12);
  EXPECT_NEAR(co[2], 3.0, 1e-12);
}

TEST_F(LeastSqXTest, FittedModelIsSharedOnTheThread) {
  LeastSqX other{container};
  other.InitNew();
  ASSERT_EQ(fit({0, 1, 2, 3, 4, 5}, {1, 2, 5, 10, 17, 26}, {1, 1, 1, 1, 1, 1}, 5), kConverged);
  double fourth = fitter.getcoefficients(3);
  ASSERT_EQ(fit({0, 1, 2}, {1, 2, 5}, {1, 1, 1}, 3), kConverged);
  for (Long k = 0; k < 3; ++k) EXPECT_EQ(other.getcoefficients(k), co[k]);
  EXPECT_EQ(other.getcoefficients(3), fourth);  // left by the five-coefficient fit
  EXPECT_EQ(other.numcoeff(), 0);               // numcoeff stays per instance
  on_fresh_thread([&] { EXPECT_EQ(LeastSqX(container).getcoefficients(0), 0.0); });
}

TEST_F(LeastSqXTest, GetcoefficientsBounds) {
  on_fresh_thread([] {
    StandaloneContainer host;
    LeastSqX fresh{host};
    EXPECT_EQ(fresh.getcoefficients(-1), 0.0);
    EXPECT_EQ(fresh.getcoefficients(99), 0.0);
    struct Case {
      Long i, error;
    };
    for (Case c : {Case{100, err::subscript}, Case{-2, err::subscript},
                   Case{std::numeric_limits<Long>::max(), err::overflow},
                   Case{std::numeric_limits<Long>::min(), err::subscript}})
      EXPECT_EQ(error_number([&] { fresh.getcoefficients(c.i); }), c.error) << c.i;
  });
}

TEST_F(LeastSqXTest, EvaluationCells) {
  on_fresh_thread([] {
    StandaloneContainer host;
    LeastSqX a{host}, b{host};
    a.xx(2.5);
    EXPECT_EQ(a.xx(), 0.0);  // the cell, not the value set
    a.yy(7.0);
    EXPECT_EQ(b.yy(), 7.0);
    EXPECT_EQ(host.changed_properties(), (std::vector<std::string>{"xx", "yy"}));

    host.set_user_mode(false);
    host.clear_changed_properties();
    EXPECT_EQ(error_number([&] { a.xx(1.0); }), err::set_refused_design_mode);
    EXPECT_EQ(error_number([&] { a.yy(1.0); }), err::set_refused_design_mode);
    EXPECT_TRUE(host.changed_properties().empty());
    EXPECT_EQ(b.yy(), 7.0);
    a.WriteProperties();
    EXPECT_EQ(host.properties().read("xx", {}).to_double(), 0.0);  // the last get
    EXPECT_EQ(host.properties().read("yy", {}).to_double(), 7.0);
  });
}

TEST_F(LeastSqXTest, Persistence) {
  PropertyBag& bag = container.properties();
  bag.write("numcoeff", Variant::from_long(4), Variant::from_integer(0));
  bag.write("xx", Variant::from_double(1.5), Variant::from_integer(0));
  LeastSqX loaded{container};
  loaded.ReadProperties();  // "numpoints" and "yy" are missing: 0
  EXPECT_EQ(loaded.numcoeff(), 4);

  bag.clear();
  loaded.WriteProperties();  // only "xx" and "yy", as loaded
  EXPECT_EQ(bag.size(), 2u);
  EXPECT_EQ(bag.read("xx", {}).to_double(), 1.5);
  EXPECT_EQ(bag.read("yy", {}).to_double(), 0.0);
  EXPECT_FALSE(bag.contains("numcoeff"));
}

TEST_F(LeastSqXTest, SpanOverloadChecksSizesFirst) {
  std::vector<double> x = {1, 2, 3}, y = {1, 2, 3}, sig = {1, 1, 1}, c = {9.0, 9.0}, sd(2, kUntouched);
  double chi = kUntouched;
  EXPECT_EQ(error_number([&] {
              fitter.FitData(3, 3, std::span<const double>(x), y, sig, {}, std::span<double>(c), sd, chi);
            }),
            err::subscript);
  EXPECT_EQ(error_number([&] {
              fitter.FitData(4, 2, std::span<const double>(x), y, sig, {}, std::span<double>(c), sd, chi);
            }),
            err::subscript);
  EXPECT_EQ(c, (std::vector<double>{9.0, 9.0}));
  EXPECT_EQ(fitter.numcoeff(), 0);
  EXPECT_EQ(fitter.FitData(3, 2, std::span<const double>(x), y, sig, {}, std::span<double>(c), sd, chi),
            kConverged);
  EXPECT_NEAR(c[0], 0.0, 1e-14);
  EXPECT_NEAR(c[1], 1.0, 1e-14);
}

TEST(LeastSqXRoster, CreatedByProgId) {
  std::unique_ptr<Control> control = create_control("OrvalisX.LeastSqX");
  ASSERT_NE(dynamic_cast<LeastSqX*>(control.get()), nullptr);
  EXPECT_EQ(control->prog_id(), "OrvalisX.LeastSqX");
}

}  // namespace
}  // namespace orvalisx
