// last_fit_iterations: the iteration count of the thread's last FitData, as the library reported it.
#include "orvalisx/fit_report.hpp"

#include <gtest/gtest.h>
#include <kestrum.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "orvalisx/error.hpp"
#include "orvalisx/leastsqx.hpp"

namespace orvalisx {
namespace {

using Values = std::vector<double>;

/// FitData of the built-in polynomial with numco coefficients (0 to 2) to
/// the line through (0, 1), (1, 3), (2, 5), by a LeastSqX of its own.
Long fit_line(Long numco) {
  LeastSqX fitter;
  fitter.InitNew();
  Values x = {0, 1, 2}, y = {1, 3, 5}, sig = {1, 1, 1}, c(2), sd(2);
  double chi = 0.0;
  return fitter.FitData(3, numco, x, y, sig, {}, c, sd, chi);
}

class FitReportTest : public ::testing::Test {
 protected:
  void SetUp() override { fitter.InitNew(); }

  /// FitData over vectors with unit sigmas.
  Long fit(const Values& x, const Values& y, Values start, const UserFunc& model = {}) {
    co = std::move(start);
    stddev.assign(co.size(), 0.0);
    Values sig(x.size(), 1.0);
    return fitter.FitData(static_cast<Long>(x.size()), static_cast<Long>(co.size()), x, y, sig, model, co,
                          stddev, chi_square);
  }

  /// y = a exp(-b x) on 20 points, fitted by Levenberg-Marquardt: more than one iteration.
  Long fit_decay() { return fit(decay_x, decay_y, {30.0, 0.1}, decay); }

  LeastSqX fitter;
  Values co, stddev;
  double chi_square = 0.0;
  long evaluations = 0;
  std::function<void()> inside;  // runs inside each evaluation of decay, before it reports its value
  UserFunc decay = [this] {
    ++evaluations;
    const double value = fitter.getcoefficients(0) * std::exp(-fitter.getcoefficients(1) * fitter.xx());
    if (inside) inside();
    fitter.yy(value);
  };
  Values decay_x = [] {
    Values x;
    for (int i = 0; i < 20; ++i) x.push_back(0.5 * i);
    return x;
  }();
  Values decay_y = [this] {
    Values y;
    for (double t : decay_x) y.push_back(40.0 * std::exp(-0.45 * t) + 0.1 * std::sin(7.0 * t));
    return y;
  }();
};

TEST_F(FitReportTest, NotKnownBeforeTheThreadsFirstFit) {
  Long fresh = 0, after_fit = 0;
  std::thread([&] {
    fresh = last_fit_iterations();
    fit_line(2);
    after_fit = last_fit_iterations();
  }).join();
  EXPECT_EQ(fresh, -1);
  EXPECT_EQ(after_fit, 1);
}

// Each case follows a fit of another count, so that a count left over would show.
TEST_F(FitReportTest, TheLastFitsCountWhateverItsResult) {
  struct HostFailure {};
  const Values line_x = {0, 1, 2, 3}, line_y = {1, 3, 2, 5};
  struct Case {
    const char* what;
    std::function<Long()> run;
    Long status;
    std::function<bool(Long)> count_is;
    bool library_called;
  };
  auto exactly = [](Long n) { return [n](Long count) { return count == n; }; };
  auto at_least_one = [](Long count) { return count >= 1; };
  const std::vector<Case> cases = {
      {"the built-in polynomial",
       [&] {
         return fit(line_x, line_y, {0, 0});
       },
       0, exactly(1), true},
      {"a host model linear in its coefficients",
       [&] {
         UserFunc line = [this] {
           fitter.yy(fitter.getcoefficients(0) + fitter.getcoefficients(1) * fitter.xx());
         };
         return fit(line_x, line_y, {0, 0}, line);
       },
       0, exactly(1), true},
      {"data the library refuses",
       [&] {
         return fit({0, NAN, 2}, {1, 2, 3}, {0, 0});
       },
       -2, exactly(0), true},
      {"more than 100 coefficients", [&] { return fit(line_x, line_y, Values(101, 0.0)); }, -1, exactly(0),
       false},
      {"a run-time error in the middle of Levenberg-Marquardt",
       [&] {
         inside = [this] {
           if (evaluations > 200) raise_error(err::overflow);
         };
         return fit_decay();
       },
       -1, at_least_one, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inside = nullptr;
    evaluations = 0;
    ASSERT_EQ(fit_decay(), 0);
    const Long before = last_fit_iterations();
    ASSERT_GT(before, 1);
    evaluations = 0;
    EXPECT_EQ(c.run(), c.status);
    const Long count = last_fit_iterations();
    EXPECT_TRUE(c.count_is(count)) << count;
    // The library's own count, as it stands after the call.
    if (c.library_called) {
      EXPECT_EQ(count, LS_FUNC3_ITERATIONS());
    }
  }

  // The host's own exception reaches the caller; the count of the steps before it stays.
  inside = [this] {
    if (evaluations > 200) throw HostFailure{};
  };
  evaluations = 0;
  EXPECT_THROW(fit_decay(), HostFailure);
  EXPECT_GE(last_fit_iterations(), 1);
  EXPECT_EQ(last_fit_iterations(), LS_FUNC3_ITERATIONS());
}

TEST_F(FitReportTest, ANonlinearFitCountsItsSteps) {
  ASSERT_EQ(fit_decay(), 0);
  const Long iterations = last_fit_iterations();
  EXPECT_GE(iterations, 1);
  // The start and each step evaluate the model at every point.
  EXPECT_GE(evaluations, (iterations + 1) * static_cast<long>(decay_x.size()));
}

// A FitData that raises its error before it reads the data is no fit: the
// count stays that of the last one.
TEST_F(FitReportTest, ErrorsBeforeTheDataIsReadLeaveTheCount) {
  ASSERT_EQ(fit_decay(), 0);
  const Long before = last_fit_iterations();
  ASSERT_GT(before, 1);
  double x = 1, y = 1, sig = 1, c = 0, sd = 0, chi = 0;
  EXPECT_THROW(fitter.FitData(-1, 1, x, y, sig, {}, c, sd, chi), RuntimeError);
  EXPECT_EQ(last_fit_iterations(), before);
  Values xs = {1, 2, 3}, ys = {1, 2}, sigs = {1, 1, 1}, cs(2), sds(2);
  EXPECT_THROW(
      fitter.FitData(3, 2, std::span<const Double>(xs), std::span<const Double>(ys),
                     std::span<const Double>(sigs), {}, std::span<Double>(cs), std::span<Double>(sds), chi),
      RuntimeError);
  EXPECT_EQ(last_fit_iterations(), before);
}

// A FitData inside the model of a running FitData: when the outer one
// returns, the count is its own again. The nested fit has no coefficients,
// so that it changes nothing the outer model reads.
TEST_F(FitReportTest, AFitInsideTheModelGivesWayToTheOuterOne) {
  ASSERT_EQ(fit_decay(), 0);
  const Long alone = last_fit_iterations();
  ASSERT_GT(alone, 0);
  Long inner = -2;
  inside = [&] {
    if (evaluations != 3) return;
    fit_line(0);
    inner = last_fit_iterations();
  };
  evaluations = 0;
  EXPECT_EQ(fit_decay(), 0);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(last_fit_iterations(), alone);
}

}  // namespace
}  // namespace orvalisx
