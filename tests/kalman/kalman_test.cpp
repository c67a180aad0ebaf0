// KalmanFtX: numpy runs in both layouts, the documented edge cases, and every failure leaving x and P alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "orvalisx/control.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/kalmanftx.hpp"

namespace {

using namespace orvalisx;

struct KalmanRun {
  const char* name;
  int ns, nm, steps;
  std::vector<double> phi, q, h, r, x0, p0;  // row by row
  std::vector<double> z, x, p;               // per step, one after another
};
#include "kalman/kalman_fixtures.inc"

constexpr double kUnused = -777.0;  // in the caller's elements the step must not reach

enum class Layout { C, Basic };
const char* name_of(Layout l) { return l == Layout::C ? "C" : "Basic"; }
void PrintTo(Layout l, std::ostream* out) { *out << name_of(l); }

/// A caller's rows x cols matrix: row-major with counts as dimensions (C), or
/// column-major declared with upper bounds (rows, cols), so (rows + 1) x
/// (cols + 1) elements of which the last row and column are never used (Basic).
struct CallerMatrix {
  CallerMatrix(Layout layout, int rows, int cols, const std::vector<double>& row_major = {})
      : layout(layout), rows(rows), cols(cols),
        data(layout == Layout::C ? std::size_t(rows * cols) : std::size_t((rows + 1) * (cols + 1)), kUnused) {
    if (!row_major.empty())
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) (*this)(i, j) = row_major[std::size_t(i * cols + j)];
    if (data.empty()) data.push_back(kUnused);  // a first element to pass
  }
  double& operator()(int i, int j) {
    return data[layout == Layout::C ? std::size_t(i * cols + j) : std::size_t((rows + 1) * j + i)];
  }
  std::vector<double> row_major() {
    std::vector<double> out;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) out.push_back((*this)(i, j));
    return out;
  }
  /// Whether every element outside the rows x cols block still holds kUnused.
  bool spare_untouched() {
    std::vector<double> copy = data;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) copy[std::size_t(&(*this)(i, j) - data.data())] = kUnused;
    return std::all_of(copy.begin(), copy.end(), [](double v) { return v == kUnused; });
  }
  Layout layout;
  int rows, cols;
  std::vector<double> data;
};

/// The arguments of one call, in a caller's layout.
struct Problem {
  Problem(Layout layout, int ns, int nm, const std::vector<double>& phi, const std::vector<double>& q,
          const std::vector<double>& h, const std::vector<double>& r, const std::vector<double>& x0,
          const std::vector<double>& p0, const std::vector<double>& z0)
      : layout(layout), ns(ns), nm(nm), z(z0), x(x0), R(layout, nm, nm, r), P(layout, ns, ns, p0),
        H(layout, nm, ns, h), Q(layout, ns, ns, q), Phi(layout, ns, ns, phi) {
    z.push_back(kUnused);
    x.push_back(kUnused);
  }
  Long step(KalmanFtX& k) {
    k.is_c_code(layout == Layout::C ? True : False);
    return k.Kalman(z[0], R.data[0], x[0], P.data[0], H.data[0], Q.data[0], Phi.data[0], ns, nm);
  }
  Layout layout;
  int ns, nm;
  std::vector<double> z, x;
  CallerMatrix R, P, H, Q, Phi;
};

/// max |got - want| <= tolerance * max |want| (and exact for an all-zero want).
void expect_close(const std::vector<double>& got, const double* want, std::size_t n, double tolerance,
                  const std::string& what) {
  double scale = 0.0, error = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    scale = std::max(scale, std::abs(want[k]));
    error = std::max(error, std::abs(got[k] - want[k]));
  }
  EXPECT_LE(error, tolerance * scale) << what;
}

std::vector<double> identity(int n) {
  std::vector<double> m(std::size_t(n * n), 0.0);
  for (int i = 0; i < n; ++i) m[std::size_t(i * n + i)] = 1.0;
  return m;
}

class KalmanLayouts : public ::testing::TestWithParam<Layout> {
 protected:
  void TearDown() override { kalman_.is_c_code(False); }
  KalmanFtX kalman_;
};

TEST_P(KalmanLayouts, NumpyRunsAgreeStepByStep) {
  for (const KalmanRun& run : kKalmanRuns) {
    const auto ns = std::size_t(run.ns), nm = std::size_t(run.nm);
    Problem p(GetParam(), run.ns, run.nm, run.phi, run.q, run.h, run.r, run.x0, run.p0, {});
    p.z.assign(nm + 1, kUnused);
    for (int s = 0; s < run.steps; ++s) {
      std::copy_n(run.z.begin() + std::ptrdiff_t(s * nm), nm, p.z.begin());
      ASSERT_EQ(p.step(kalman_), 0);
      const std::string what = std::string(run.name) + " step " + std::to_string(s);
      expect_close(p.x, run.x.data() + s * ns, ns, 1e-12, what + " x");
      expect_close(p.P.row_major(), run.p.data() + s * ns * ns, ns * ns, 1e-12, what + " P");
    }
    EXPECT_TRUE(p.P.spare_untouched()) << run.name;
    EXPECT_EQ(p.x[ns], kUnused) << run.name;
  }
}

TEST_P(KalmanLayouts, SingleStateGainOfOneHalf) {
  Problem p(GetParam(), 1, 1, {1}, {0}, {1}, {1}, {0}, {1}, {2});
  ASSERT_EQ(p.step(kalman_), 0);
  EXPECT_EQ(p.x[0], 1.0);
  EXPECT_EQ(p.P(0, 0), 0.5);
}

TEST_P(KalmanLayouts, NoMeasurementsIsThePredictionAlone) {
  // Phi and P not symmetric, so a transposed operand or layout shows.
  Problem p(GetParam(), 2, 0, {1, 1, 0, 1}, {1, 0, 0, 1}, {}, {}, {1, 2}, {2, 1, 0, 3}, {});
  ASSERT_EQ(p.step(kalman_), 0);
  EXPECT_EQ(std::vector<double>(p.x.begin(), p.x.begin() + 2), (std::vector<double>{3, 2}));
  EXPECT_EQ(p.P.row_major(), (std::vector<double>{7, 4, 3, 4}));
  EXPECT_TRUE(p.P.spare_untouched());
}

TEST_P(KalmanLayouts, InversionOfTheInnovationCovarianceKeepsItsOrientation) {
  // Phi = I, Q = 0, P = I, H = I: C = R + I = [[4, 7], [2, 6]], K = C^-1,
  // P becomes I - C^-1 and x becomes the first column of C^-1 for z = (1, 0).
  Problem p(GetParam(), 2, 2, identity(2), {0, 0, 0, 0}, identity(2), {3, 7, 2, 5}, {0, 0}, identity(2), {1, 0});
  ASSERT_EQ(p.step(kalman_), 0);
  const double x_want[] = {0.6, -0.2}, p_want[] = {0.4, 0.7, 0.2, 0.6};
  expect_close(p.x, x_want, 2, 1e-15, "x");
  expect_close(p.P.row_major(), p_want, 4, 1e-15, "P");
}

TEST_P(KalmanLayouts, TwentyMeasurementsAreAccepted) {
  // One state seen 20 times: C = 1 1' + I, K = 1' / 21, x = sum(z) / 21, P = 1 / 21.
  const int nm = 20;
  std::vector<double> z(nm);
  for (int i = 0; i < nm; ++i) z[std::size_t(i)] = i;
  Problem p(GetParam(), 1, nm, {1}, {0}, std::vector<double>(nm, 1.0), identity(nm), {0}, {1}, z);
  ASSERT_EQ(p.step(kalman_), 0);
  EXPECT_NEAR(p.x[0], 190.0 / 21.0, 1e-13);
  EXPECT_NEAR(p.P(0, 0), 1.0 / 21.0, 1e-15);
}

TEST_P(KalmanLayouts, NoStatesWritesNothingButStillInvertsR) {
  Problem fine(GetParam(), 0, 2, {}, {}, {}, identity(2), {}, {}, {1, 2});
  ASSERT_EQ(fine.step(kalman_), 0);
  EXPECT_EQ(fine.x[0], kUnused);
  EXPECT_TRUE(fine.P.spare_untouched());
  // With no states nothing uses the inverse: a singular R (zero, or rank one)
  // still gives 0.
  for (const std::vector<double>& r : {std::vector<double>{0, 0, 0, 0}, std::vector<double>{1, 2, 2, 4}}) {
    Problem singular(GetParam(), 0, 2, {}, {}, {}, r, {}, {}, {1, 2});
    EXPECT_EQ(singular.step(kalman_), 0);
    EXPECT_EQ(singular.x[0], kUnused);
    EXPECT_TRUE(singular.P.spare_untouched());
  }
}

TEST_P(KalmanLayouts, BadlyScaledInnovationsAreInvertedNotRefused) {
  // One state per measurement, H = I, P = Q = 0: C = R, K = 0 . R^-1, and
  // x and P stay as predicted. R is well posed but spans 16 or 18 decades.
  for (const std::vector<double>& r : {std::vector<double>{1e8, 0, 0, 1e-8}, std::vector<double>{1e6, 0, 0, 1e-12}}) {
    Problem p(GetParam(), 2, 2, identity(2), {0, 0, 0, 0}, identity(2), r, {3, 4}, {0, 0, 0, 0}, {5, 6});
    ASSERT_EQ(p.step(kalman_), 0) << r[0];
    EXPECT_EQ(p.x[0], 3.0);
    EXPECT_EQ(p.x[1], 4.0);
  }
  // With P = I the gain is P (P + R)^-1 = diag(1 / (1 + r_ii)): each state
  // moves towards its measurement by that much.
  Problem p(GetParam(), 2, 2, identity(2), identity(2), identity(2), {1e8, 0, 0, 1e-8}, {0, 0}, {0, 0, 0, 0},
            {1, 1});
  ASSERT_EQ(p.step(kalman_), 0);
  EXPECT_NEAR(p.x[0], 1.0 / (1.0 + 1e8), 1e-20);
  EXPECT_NEAR(p.x[1], 1.0 / (1.0 + 1e-8), 1e-15);
}

/// A 2-state, 2-measurement problem whose parts a case may replace.
Problem base_problem(Layout layout, int ns = 2, int nm = 2) {
  return Problem(layout, ns, nm, identity(ns), identity(ns), std::vector<double>(std::size_t(nm * ns), 0.5),
                 identity(nm), std::vector<double>(std::size_t(ns), 1.5), identity(ns),
                 std::vector<double>(std::size_t(nm), 3.0));
}

TEST_P(KalmanLayouts, EveryFailureLeavesXAndPAsTheyWere) {
  const Layout layout = GetParam();
  const double huge = 1e200, nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Long number;
    std::function<Problem()> make;
  } cases[] = {
      {"negative Num_states", err::subscript, [&] { auto p = base_problem(layout); p.ns = -1; return p; }},
      {"negative Num_measurements", err::subscript, [&] { auto p = base_problem(layout); p.nm = -1; return p; }},
      {"21 measurements", err::subscript, [&] { return base_problem(layout, 2, 21); }},
      // The prediction's fault comes before the inversion refuses the order.
      {"21 measurements after an overflow in the prediction", err::overflow,
       [&] {
         auto p = base_problem(layout, 2, 21);
         p.Phi(0, 0) = huge;
         p.P(0, 0) = huge;
         return p;
       }},
      {"overflow in the prediction", err::overflow,
       [&] {
         return Problem(layout, 2, 1, {huge, 0, 0, 1}, identity(2), {1, 0}, {1}, {1, 1}, {huge, 0, 0, 1}, {1});
       }},
      {"an infinity minus itself in the prediction", err::overflow,
       [&] {
         auto p = base_problem(layout);
         p.Q(0, 0) = -INFINITY;
         p.P(0, 0) = INFINITY;
         return p;
       }},
      {"H P H' + R zero", err::division_by_zero,
       [&] { return Problem(layout, 2, 2, identity(2), identity(2), {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1},
                            identity(2), {1, 1}); }},
      {"two identical measurements without noise", err::division_by_zero,
       [&] { return Problem(layout, 2, 2, identity(2), identity(2), {1, 2, 1, 2}, {0, 0, 0, 0}, {1, 1},
                            identity(2), {1, 1}); }},
      {"a NaN in R", err::division_by_zero,
       [&] { auto p = base_problem(layout); p.R(1, 1) = nan; return p; }},
      // The state alone overflows: P, the gain and H.P.H' + R stay finite.
      {"overflow of the predicted state", err::overflow,
       [&] {
         return Problem(layout, 2, 1, {huge, 0, 0, 1}, {0, 0, 0, 0}, {0, 1}, {1}, {huge, 1}, {0, 0, 0, 0}, {1});
       }},
      // The earlier fault is the error, not the singular matrix after it.
      {"overflow of the state, then a singular H P H' + R", err::overflow,
       [&] {
         return Problem(layout, 2, 1, {huge, 0, 0, 1}, {0, 0, 0, 0}, {0, 0}, {0}, {huge, 1}, {0, 0, 0, 0}, {1});
       }},
  };
  for (const Case& c : cases) {
    Problem p = c.make();
    const std::vector<double> x_before = p.x, p_before = p.P.data;
    try {
      p.step(kalman_);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number) << c.what;
    }
    EXPECT_EQ(p.x, x_before) << c.what;
    EXPECT_EQ(p.P.data, p_before) << c.what;
  }
}

TEST_P(KalmanLayouts, AnOverflowIsTheErrorInEveryRoundingMode) {
  // Rounding towards zero or away from an infinity, an overflow gives the
  // largest finite value: only the flag tells.
  const double huge = 1e200;
  for (int mode : {FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD}) {
    Problem p(GetParam(), 2, 1, {huge, 0, 0, 1}, identity(2), {1, 0}, {1}, {1, 1}, {huge, 0, 0, 1}, {1});
    const std::vector<double> x_before = p.x;
    std::fesetround(mode);
    Long number = 0;
    try {
      p.step(kalman_);
    } catch (const RuntimeError& e) {
      number = e.number();
    }
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(number, err::overflow) << "rounding mode " << mode;
    EXPECT_EQ(p.x, x_before);
  }
}

TEST_P(KalmanLayouts, ANaNMeasurementPassesThroughQuietly) {
  Problem p = base_problem(GetParam());
  p.z[0] = std::numeric_limits<double>::quiet_NaN();
  ASSERT_EQ(p.step(kalman_), 0);
  EXPECT_TRUE(std::isnan(p.x[0]));
  EXPECT_FALSE(std::isnan(p.P(0, 0)));
}

TEST_P(KalmanLayouts, SpansAreCheckedThenGiveTheSameStep) {
  Problem by_first = base_problem(GetParam(), 3, 2);
  Problem by_span = base_problem(GetParam(), 3, 2);
  ASSERT_EQ(by_first.step(kalman_), 0);
  // The elements reached: the blocks row-major, or every column but the last one's spare column-major.
  auto reached = [&](int rows, int cols) {
    return std::size_t(GetParam() == Layout::C ? rows * cols : (rows + 1) * (cols - 1) + rows);
  };
  auto call = [&](std::size_t short_by, int which) {
    auto span = [&](std::vector<double>& v, std::size_t n, int me) {
      return std::span<double>(v.data(), n - (which == me ? short_by : 0));
    };
    return kalman_.Kalman(span(by_span.z, 2, 0), span(by_span.R.data, reached(2, 2), 1),
                          span(by_span.x, 3, 2), span(by_span.P.data, reached(3, 3), 3),
                          span(by_span.H.data, reached(2, 3), 4), span(by_span.Q.data, reached(3, 3), 5),
                          span(by_span.Phi.data, reached(3, 3), 6), 3, 2);
  };
  const std::vector<double> x_before = by_span.x, p_before = by_span.P.data;
  for (int which = 0; which < 7; ++which) {
    try {
      call(1, which);
      ADD_FAILURE() << "span " << which << " one short: no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::subscript) << "span " << which;
    }
    EXPECT_EQ(by_span.x, x_before);
    EXPECT_EQ(by_span.P.data, p_before);
  }
  ASSERT_EQ(call(0, -1), 0);
  EXPECT_EQ(by_span.x, by_first.x);
  EXPECT_EQ(by_span.P.data, by_first.P.data);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, KalmanLayouts, ::testing::Values(Layout::C, Layout::Basic),
                         [](const auto& info) { return std::string(name_of(info.param)); });

TEST(KalmanFtX, EmptySpansServeEmptyCountsAndNegativeCountsStillFail) {
  KalmanFtX k;
  std::span<double> none;
  EXPECT_EQ(k.Kalman(none, none, none, none, none, none, none, 0, 0), 0);
  try {
    k.Kalman(none, none, none, none, none, none, none, -1, 0);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::subscript);
  }
}

TEST(KalmanFtX, IsCreatedByItsProgId) {
  std::unique_ptr<Control> control = create_control("OrvalisX.KalmanFtX");
  ASSERT_NE(dynamic_cast<KalmanFtX*>(control.get()), nullptr);
  EXPECT_EQ(control->class_info().name, "KalmanFtX");
}

}  // namespace
