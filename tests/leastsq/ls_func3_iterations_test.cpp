// Kestrum's LS_FUNC3_ITERATIONS: the iteration count of the calling thread's last fit.
#include <gtest/gtest.h>
#include <kestrum.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <latch>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "strd_dataset.hpp"

namespace {

using Values = std::vector<double>;
/// A model's value at x for the coefficients (0-based).
using Formula = std::function<double(const double* coefficients, double x)>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// One LS_FUNC3 call's arguments, 1-based as the component holds them, and
/// the model calls it makes.
struct Fit {
  Values x{0.0}, y{0.0}, sig{0.0}, coef{0.0}, basis = Values(101, 0.0);
  std::vector<int32_t> flags{0};
  double eval_x = 0.0, eval_y = 0.0, chisq = 0.0;
  Formula formula;
  bool writes_basis = false;  // the powers of x: a polynomial's basis values
  long calls = 0;
  long stop_after = -1;           // the model asks to stop at this call
  std::function<void()> on_call;  // run inside each model call

  Fit() = default;
  Fit(const Values& xs, const Values& ys, const Values& start, Formula f) : formula(std::move(f)) {
    x.insert(x.end(), xs.begin(), xs.end());
    y.insert(y.end(), ys.begin(), ys.end());
    sig.insert(sig.end(), xs.size(), 1.0);
    coef.insert(coef.end(), start.begin(), start.end());
    flags.insert(flags.end(), start.size(), 1);
  }
  int32_t points() const { return static_cast<int32_t>(x.size()) - 1; }
  int32_t coefficients() const { return static_cast<int32_t>(coef.size()) - 1; }
};

int32_t model_call(void* context) {
  Fit& fit = *static_cast<Fit*>(context);
  if (++fit.calls == fit.stop_after) return 1;
  if (fit.on_call) fit.on_call();
  fit.eval_y = fit.formula(fit.coef.data() + 1, fit.eval_x);
  if (fit.writes_basis) {
    double power = 1.0;
    for (int32_t k = 0; k < fit.coefficients(); ++k, power *= fit.eval_x) fit.basis[k] = power;
  }
  return 0;
}

using Entry = decltype(&LS_FUNC3);

int32_t run(Fit& fit, Entry entry = &LS_FUNC3) {
  kestrum_function model{&model_call, &fit};
  return entry(fit.x.data(), fit.y.data(), fit.sig.data(), fit.points(), fit.coef.data(), fit.flags.data(),
               fit.coefficients(), &fit.eval_x, &fit.eval_y, fit.basis.data(), &fit.chisq, &model);
}

double polynomial(const double* c, double x, int terms) {
  double value = 0.0, power = 1.0;
  for (int k = 0; k < terms; ++k, power *= x) value = power * c[k] + value;
  return value;
}

const Values kLineX = {0, 1, 2, 3, 4, 5}, kLineY = {1.1, 2.9, 5.2, 6.8, 9.1, 11.0};

Fit line_fit() {
  Fit fit(kLineX, kLineY, {0, 0}, [](const double* c, double x) { return polynomial(c, x, 2); });
  fit.writes_basis = true;
  return fit;
}

/// y = a exp(-b x), nonlinear in b.
Fit decay_fit() {
  Values xs, ys;
  for (int i = 0; i < 12; ++i) {
    xs.push_back(0.5 * i);
    ys.push_back(5.0 * std::exp(-0.4 * xs.back()) + 0.05 * std::cos(3.0 * i));
  }
  return Fit(xs, ys, {1.0, 0.1}, [](const double* c, double x) { return c[0] * std::exp(-c[1] * x); });
}

/// The iterations of a nonlinear fit that must hold whatever the steps: at
/// least one, and one evaluation of the model at every point for the start
/// and for each step.
void expect_levenberg_marquardt_count(const Fit& fit, int32_t iterations) {
  EXPECT_GE(iterations, 1);
  EXPECT_LE(iterations, fit.calls);
  EXPECT_GE(fit.calls, (static_cast<long>(iterations) + 1) * fit.points())
      << iterations << " iterations of " << fit.points() << " points in " << fit.calls << " model calls";
}

// Linear models take one direct solve, however the design is formed, and
// also when it finds dependent columns. A model that writes its basis values
// is evaluated once per point; the polynomial entry point forms the design
// without calling it.
TEST(LsFunc3Iterations, LinearFitsTakeOneSolve) {
  struct Case {
    const char* what;
    Fit fit;
    Entry entry;
    int32_t status;
    long calls;  // -1: not fixed here
  };
  Fit probed(kLineX, kLineY, {0, 0}, [](const double* c, double x) { return c[0] + c[1] * std::sin(x); });
  Fit dependent(kLineX, kLineY, {0, 0}, [](const double* c, double x) { return (c[0] + 2.0 * c[1]) * x; });
  std::vector<Case> cases = {
      {"a line with basis values", line_fit(), &LS_FUNC3, KESTRUM_OK, 6},
      {"the polynomial entry point", line_fit(), &LS_FUNC3_POLYNOMIAL, KESTRUM_OK, 0},
      {"linear in its coefficients, no basis values", probed, &LS_FUNC3, KESTRUM_OK, -1},
      {"dependent columns", dependent, &LS_FUNC3, KESTRUM_LS_RANK_DEFICIENT, -1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fit before = decay_fit();  // a count other than 1 beforehand
    ASSERT_EQ(run(before), KESTRUM_OK);
    ASSERT_GT(LS_FUNC3_ITERATIONS(), 1);
    ASSERT_EQ(run(c.fit, c.entry), c.status);
    EXPECT_EQ(LS_FUNC3_ITERATIONS(), 1);
    if (c.calls >= 0) {
      EXPECT_EQ(c.fit.calls, c.calls);
    }
  }
}

// Whatever is refused before a step is solved for counts 0, also right
// after a fit that counted many.
TEST(LsFunc3Iterations, RefusedFitsCountNone) {
  struct Case {
    const char* what;
    std::function<void(Fit&)> spoil;
    int32_t status;
  };
  const std::vector<Case> cases = {
      {"a NaN ordinate", [](Fit& f) { f.y[3] = kNaN; }, KESTRUM_LS_BAD_ARGUMENT},
      {"an infinite abscissa", [](Fit& f) { f.x[1] = INFINITY; }, KESTRUM_LS_BAD_ARGUMENT},
      {"a sigma of 0", [](Fit& f) { f.sig[2] = 0.0; }, KESTRUM_LS_BAD_ARGUMENT},
      {"too few points", [](Fit& f) { f.x.resize(2), f.y.resize(2), f.sig.resize(2); },
       KESTRUM_LS_TOO_FEW_POINTS},
      {"no adjusted coefficient", [](Fit& f) { f.flags[1] = f.flags[2] = 0; }, KESTRUM_OK},
      {"a start where the model is not finite", [](Fit& f) { f.coef[2] = -1000.0; }, KESTRUM_LS_NOT_FINITE},
      {"the model stops at its first call", [](Fit& f) { f.stop_after = 1; }, KESTRUM_LS_ABORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fit before = decay_fit();
    ASSERT_EQ(run(before), KESTRUM_OK);
    ASSERT_GT(LS_FUNC3_ITERATIONS(), 0);
    Fit fit = decay_fit();
    c.spoil(fit);
    ASSERT_EQ(run(fit), c.status);
    EXPECT_EQ(LS_FUNC3_ITERATIONS(), 0);
  }
  // Arguments refused before anything is read.
  for (int32_t npts : {-1, 3}) {
    Fit before = decay_fit();
    ASSERT_EQ(run(before), KESTRUM_OK);
    Fit fit = decay_fit();
    kestrum_function model{&model_call, &fit};
    double* no_x = npts < 0 ? fit.x.data() : nullptr;
    EXPECT_EQ(LS_FUNC3(no_x, fit.y.data(), fit.sig.data(), npts, fit.coef.data(), fit.flags.data(), 2,
                       &fit.eval_x, &fit.eval_y, fit.basis.data(), &fit.chisq, &model),
              KESTRUM_LS_BAD_ARGUMENT);
    EXPECT_EQ(LS_FUNC3_ITERATIONS(), 0) << npts;
  }
}

// Started at an exact solution (no residual), Levenberg-Marquardt has no
// step to try (its gradient is 0). Where the Jacobian has full rank, one
// Gauss-Newton step confirms the point: exactly one iteration. With a = 0
// the column of b is 0: no step can be solved for, from any trust region,
// and the fit fails.
TEST(LsFunc3Iterations, FitsStartedAtAnExactSolution) {
  struct Case {
    double a, b;
    bool succeeds;
    int32_t iterations;
  };
  for (const Case& c : {Case{4.0, 0.3, true, 1}, Case{0.0, 0.3, false, 0}}) {
    SCOPED_TRACE(c.a);
    Fit fit = decay_fit();
    const double start[] = {c.a, c.b};
    for (int32_t i = 1; i <= fit.points(); ++i) fit.y[i] = fit.formula(start, fit.x[i]);
    fit.coef = {0.0, c.a, c.b};
    EXPECT_EQ(run(fit) == KESTRUM_OK, c.succeeds);
    EXPECT_EQ(fit.coef[1], c.a);
    EXPECT_EQ(fit.coef[2], c.b);
    EXPECT_EQ(LS_FUNC3_ITERATIONS(), c.iterations);
  }
}

// y ≈ 2x fitted by a line whose slope the model allows only up to 1 (NaN
// beyond): the fit ends on that bound, and the Gauss-Newton step that
// polishes the solution lands beyond it, at a non-finite value, and is
// discarded. It was tried, so it counts: one more than when the model stops
// the fit just before it (at the pass over the points that precedes it).
TEST(LsFunc3Iterations, ADiscardedFinalPolishingStepCounts) {
  auto bounded_line = [](const double* c, double x) {
    return c[0] <= 1.0 ? c[0] * x + c[1] : std::numeric_limits<double>::quiet_NaN();
  };
  const Fit fresh({1, 2, 3, 4, 5}, {2.1, 3.9, 6.2, 7.8, 10.1}, {0.2, 0.1}, bounded_line);
  Fit fit = fresh;
  // The first call of each pass over the points, and of the last one beyond the bound.
  std::vector<long> pass_starts;
  std::size_t last_beyond = 0;
  fit.on_call = [&] {
    if (fit.eval_x != fit.x[1]) return;
    pass_starts.push_back(fit.calls);
    if (!(fit.coef[1] <= 1.0)) last_beyond = pass_starts.size() - 1;
  };
  ASSERT_EQ(run(fit), KESTRUM_OK);
  const int32_t iterations = LS_FUNC3_ITERATIONS();
  ASSERT_LE(fit.coef[1], 1.0);
  ASSERT_GT(fit.coef[1], 0.999);
  ASSERT_GE(last_beyond, 1u);

  Fit stopped = fresh;
  stopped.stop_after = pass_starts[last_beyond - 1];
  ASSERT_EQ(run(stopped), KESTRUM_LS_ABORTED);
  EXPECT_EQ(iterations, LS_FUNC3_ITERATIONS() + 1);
}

// A fit that fails midway still reports the steps it took.
TEST(LsFunc3Iterations, AFitStoppedMidwayCountsItsSteps) {
  Fit full = decay_fit();
  ASSERT_EQ(run(full), KESTRUM_OK);
  const int32_t all = LS_FUNC3_ITERATIONS();
  Fit stopped = decay_fit();
  stopped.stop_after = full.calls / 2;
  ASSERT_EQ(run(stopped), KESTRUM_LS_ABORTED);
  const int32_t some = LS_FUNC3_ITERATIONS();
  EXPECT_GE(some, 1);
  EXPECT_LE(some, all);
  // The same steps up to the stop: each took one evaluation at every point.
  EXPECT_LE(static_cast<long>(some) * stopped.points(), stopped.calls);
}

std::filesystem::path strd_directory() {
  const char* configured = std::getenv("ORVALISX_STRD_DIR");
  return configured != nullptr && *configured != '\0' ? configured : ORVALISX_STRD_DIR;
}

/// A NIST StRD nonlinear problem from one of its starts, with its model.
struct StrdProblem {
  const char* name;
  Formula formula;
};

const StrdProblem kMisra1a{"Misra1a",
                           [](const double* b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); }};
const StrdProblem kDanWood{"DanWood", [](const double* b, double x) { return b[0] * std::pow(x, b[1]); }};
const StrdProblem kChwirut2{
    "Chwirut2", [](const double* b, double x) { return std::exp(-b[0] * x) / (b[1] + b[2] * x); }};

/// The problem's fit from start 1 or 2; false when its file cannot be read.
bool strd_fit(const StrdProblem& problem, int start, Fit& fit) {
  strd::Dataset data;
  if (!strd::read_dataset(strd_directory() / "nonlinear" / (std::string(problem.name) + ".dat"), data))
    return false;
  Values xs;
  for (const auto& row : data.predictors) xs.push_back(row.front());
  fit = Fit(xs, data.y, data.starts[static_cast<std::size_t>(start - 1)], problem.formula);
  return true;
}

#define STRD_FIT_OR_SKIP(problem, start, fit)                                           \
  if (!strd_fit(problem, start, fit))                                                   \
    GTEST_SKIP() << "no data: the NIST StRD file " << problem.name << ".dat is not in " \
                 << (strd_directory() / "nonlinear").string() << " (set ORVALISX_STRD_DIR)";

// StRD problems from both starts: each converges, and its count keeps the
// relations every Levenberg-Marquardt fit keeps; the count is the fit's own,
// the same when the fit is repeated.
TEST(LsFunc3Iterations, NonlinearStrdFitsCountTheirSteps) {
  for (const StrdProblem* problem : {&kMisra1a, &kDanWood, &kChwirut2}) {
    for (int start : {1, 2}) {
      SCOPED_TRACE(std::string(problem->name) + " start " + std::to_string(start));
      Fit fit;
      STRD_FIT_OR_SKIP((*problem), start, fit);
      Fit again = fit;
      ASSERT_EQ(run(fit), KESTRUM_OK);
      const int32_t iterations = LS_FUNC3_ITERATIONS();
      expect_levenberg_marquardt_count(fit, iterations);
      Fit line = line_fit();
      ASSERT_EQ(run(line), KESTRUM_OK);
      ASSERT_EQ(run(again), KESTRUM_OK);
      EXPECT_EQ(LS_FUNC3_ITERATIONS(), iterations);
    }
  }
}

// Two threads fitting different problems at once each read their own count,
// after both have fitted.
TEST(LsFunc3Iterations, TheCountBelongsToTheThread) {
  Fit misra, dan_wood;
  STRD_FIT_OR_SKIP(kMisra1a, 1, misra);
  STRD_FIT_OR_SKIP(kDanWood, 1, dan_wood);
  Fit misra_alone = misra, dan_wood_alone = dan_wood;
  ASSERT_EQ(run(misra_alone), KESTRUM_OK);
  const int32_t misra_count = LS_FUNC3_ITERATIONS();
  ASSERT_EQ(run(dan_wood_alone), KESTRUM_OK);
  const int32_t dan_wood_count = LS_FUNC3_ITERATIONS();
  ASSERT_NE(misra_count, dan_wood_count) << "the two problems no longer tell the threads apart";

  std::latch fitted(2);
  int32_t seen[2] = {-1, -1};
  int32_t statuses[2] = {-1, -1};
  auto fit_then_read = [&](Fit& fit, int slot) {
    statuses[slot] = run(fit);
    fitted.arrive_and_wait();
    seen[slot] = LS_FUNC3_ITERATIONS();
  };
  std::thread first(fit_then_read, std::ref(misra), 0), second(fit_then_read, std::ref(dan_wood), 1);
  first.join();
  second.join();
  EXPECT_EQ(statuses[0], KESTRUM_OK);
  EXPECT_EQ(statuses[1], KESTRUM_OK);
  EXPECT_EQ(seen[0], misra_count);
  EXPECT_EQ(seen[1], dan_wood_count);
  // A thread that has not fitted reads 0.
  int32_t fresh = -1;
  std::thread([&] { fresh = LS_FUNC3_ITERATIONS(); }).join();
  EXPECT_EQ(fresh, 0);
}

// A fit started inside the model of a running fit records its own count,
// which the running fit replaces with its own when it returns.
TEST(LsFunc3Iterations, AFitInsideTheModelGivesWayToTheRunningFit) {
  Fit alone = decay_fit();
  ASSERT_EQ(run(alone), KESTRUM_OK);
  const int32_t outer_count = LS_FUNC3_ITERATIONS();
  ASSERT_GT(outer_count, 1);

  Fit outer = decay_fit();
  int32_t inner_count = -1;
  outer.on_call = [&] {
    if (outer.calls != 3) return;
    Fit inner = line_fit();
    if (run(inner) == KESTRUM_OK) inner_count = LS_FUNC3_ITERATIONS();
  };
  ASSERT_EQ(run(outer), KESTRUM_OK);
  EXPECT_EQ(inner_count, 1);
  EXPECT_EQ(LS_FUNC3_ITERATIONS(), outer_count);
}

}  // namespace
