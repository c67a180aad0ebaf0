// Kestrum's LS_FUNC3_POLYNOMIAL against LS_FUNC3 with a model evaluating the same polynomial.
#include <gtest/gtest.h>
#include <kestrum.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "orvalisx/leastsqx.hpp"

namespace {

using Values = std::vector<double>;

/// The fit state of one call: 1-based arrays as the component holds them.
struct FitState {
  Values x, y, sig, coef, basis = Values(101, -7.0);
  std::vector<int32_t> flags;
  double eval_x = 0.0, eval_y = 0.0, chisq = -7.0;
  long model_calls = 0;
};

/// The polynomial by the power function, as the component's built-in model
/// evaluates it; it asks to stop where a power or the value overflows.
int32_t polynomial_model(void* context) {
  auto& state = *static_cast<FitState*>(context);
  ++state.model_calls;
  const int32_t m = static_cast<int32_t>(state.coef.size()) - 1;
  double value = 0.0;
  for (int32_t k = 1; k <= m; ++k) {
    double p = k == 1 ? 1.0 : std::pow(state.eval_x, k - 1);
    value = p * state.coef[k] + value;
    state.basis[k - 1] = p;
    if (!std::isfinite(value)) return 1;
  }
  state.eval_y = value;
  return 0;
}

FitState make_state(const Values& x, const Values& y, const Values& sig, const Values& start,
                    const std::vector<int32_t>& flags) {
  FitState state;
  state.x.push_back(0.0), state.y.push_back(0.0), state.sig.push_back(0.0), state.coef.push_back(0.0);
  state.x.insert(state.x.end(), x.begin(), x.end());
  state.y.insert(state.y.end(), y.begin(), y.end());
  state.sig.insert(state.sig.end(), sig.begin(), sig.end());
  state.coef.insert(state.coef.end(), start.begin(), start.end());
  state.flags.push_back(0);
  state.flags.insert(state.flags.end(), flags.begin(), flags.end());
  return state;
}

using Entry = decltype(&LS_FUNC3);

int32_t run(Entry entry, FitState& state) {
  kestrum_function model{&polynomial_model, &state};
  return entry(state.x.data(), state.y.data(), state.sig.data(), static_cast<int32_t>(state.x.size()) - 1,
               state.coef.data(), state.flags.data(), static_cast<int32_t>(state.coef.size()) - 1,
               &state.eval_x, &state.eval_y, state.basis.data(), &state.chisq, &model);
}

struct Case {
  const char* what;
  Values x, y, sig;
  Values start = {0, 0};  // a line's two coefficients, from zero
  std::vector<int32_t> flags = {1, 1};
  int32_t status = KESTRUM_OK;
  bool model_called = false;  // the direct design refused, or not needed: the model is evaluated
  // How far apart the two fits may be: 0 where both run the same way (a
  // refused design, or one the model is called for). Otherwise the general
  // fit factorises the stored design and the polynomial entry point streams
  // its rows through a factorisation of its own, so that the double solves
  // differ in their last bits; x^3 and up by running products also differ
  // from the power function in their last bit.
  double ulps = 0, chisq_ulps = 0;
};

std::vector<Case> cases() {
  std::mt19937_64 generator(18);
  std::uniform_real_distribution<double> uniform(-3.0, 5.0), noise(-0.01, 0.01), spread(0.5, 2.0);
  Values x, y, sig;
  for (int i = 0; i < 700; ++i) {  // more than one block of points
    x.push_back(uniform(generator));
    y.push_back(1.5 - 0.5 * x.back() + 0.75 * x.back() * x.back() + 0.25 * x.back() * x.back() * x.back() +
                noise(generator));
    sig.push_back(spread(generator));
  }
  Values unit_x, unit_y;  // a well-conditioned cubic: the double solve stands
  for (int i = 0; i < 1000; ++i) {
    unit_x.push_back(-1.0 + 2.0 * i / 999);
    unit_y.push_back(0.5 - 1.5 * unit_x.back() + 2.0 * std::pow(unit_x.back(), 2) +
                     0.25 * std::pow(unit_x.back(), 3) + noise(generator));
  }
  // Noise as large as the cubic itself, over [0, 10]: the residual's part
  // of the double solve's error bound rules, and asks for refinement.
  Values far_x, loud_y;
  for (std::size_t i = 0; i < x.size(); ++i) {
    far_x.push_back(5.0 + 1.25 * x[i]);
    const double t = far_x.back();
    loud_y.push_back(1.0 + t + t * t + t * t * t + 1000.0 * std::sin(7.0 * t + 0.3 * static_cast<double>(i)));
  }
  Values overflowing = x;
  overflowing[400] = 1e120;  // its cube overflows
  const Values line_x = {0, 1, 2, 3, 4}, line_y = {1, 3, 2, 5, 4}, ones(5, 1.0), unit_sig(1000, 0.5);
  const Values huge_x = {1e160, 2e160, 3e160, 4e160, 5e160},
               tiny_x = {1e-250, 2e-250, 3e-250, 4e-250, 5e-250};
  const Values small_x = {1e-160, 2e-160, 3e-160, 4e-160, 5e-160},
               huge_y = {1e200, 3e200, 2e200, 5e200, 4e200};
  return {
      {"straight line", line_x, line_y, {0.5, 1, 2, 1, 0.25}, {0, 0}, {1, 1}, KESTRUM_OK, false, 16, 256},
      {"quadratic", x, y, sig, {0, 0, 0}, {1, 1, 1}, KESTRUM_OK, false, 16, 256},
      {"cubic", x, y, sig, {0, 0, 0, 0}, {1, 1, 1, 1}, KESTRUM_OK, false, 16, 256},
      {"cubic on [-1, 1]", unit_x, unit_y, unit_sig, {0, 0, 0, 0}, {1, 1, 1, 1}, KESTRUM_OK, false, 16, 256},
      {"degree 7 over blocks", x, y, sig, Values(8, 1.0), std::vector<int32_t>(8, 1), KESTRUM_OK, false, 16,
       256},
      {"cubic under loud noise", far_x, loud_y, sig, {0, 0, 0, 0}, {1, 1, 1, 1}, KESTRUM_OK, false, 16, 256},
      {"held coefficients", x, y, sig, {1.5, 9.0, 0.0, 0.3}, {1, 0, 1, 0}, KESTRUM_OK, false, 16, 256},
      // Designs the rows cannot be streamed for: the stored design's solve.
      {.what = "a line whose entries' squares overflow", .x = huge_x, .y = line_y, .sig = ones},
      {.what = "a line whose abscissas' squares underflow", .x = tiny_x, .y = line_y, .sig = ones},
      {.what = "a line whose abscissas' squares are subnormal", .x = small_x, .y = line_y, .sig = ones},
      {.what = "a line whose ordinates' squares overflow", .x = line_x, .y = huge_y, .sig = ones},
      {"17 coefficients", unit_x, unit_y, unit_sig, Values(17, 0.0), std::vector<int32_t>(17, 1), KESTRUM_OK,
       false, 16, 256},
      {"no coefficient adjusted", line_x, line_y, ones, {1.0, 0.5}, {0, 0}, KESTRUM_OK, true, 0, 0},
      {.what = "too few points", .x = {1.0}, .y = {2.0}, .sig = {1.0}, .status = KESTRUM_LS_TOO_FEW_POINTS},
      {.what = "dependent columns",
       .x = {2, 2, 2},
       .y = {1, 2, 3},
       .sig = {1, 1, 1},
       .status = KESTRUM_LS_RANK_DEFICIENT},
      {.what = "a sigma whose reciprocal overflows",
       .x = line_x,
       .y = line_y,
       .sig = {1, 1, 1e-320, 1, 1},
       .status = KESTRUM_LS_BAD_ARGUMENT},
      {.what = "the largest sigma whose reciprocal overflows",
       .x = line_x,
       .y = line_y,
       .sig = {1, 0x1p-1024, 1, 1, 1},
       .status = KESTRUM_LS_BAD_ARGUMENT},
      {"a power overflows", overflowing, y, sig, {0, 0, 0, 0}, {1, 1, 1, 1}, KESTRUM_LS_ABORTED, true, 0, 0},
      // Only the sum overflows, at x = 1; no term does.
      {.what = "a value overflows",
       .x = {0, 0.25, 0.5, 1, 0.75},
       .y = line_y,
       .sig = ones,
       .start = {1e308, 1e308},
       .status = KESTRUM_LS_ABORTED,
       .model_called = true},
      {.what = "a NaN start",
       .x = line_x,
       .y = line_y,
       .sig = ones,
       .start = {0.0, std::numeric_limits<double>::quiet_NaN()},
       .status = KESTRUM_LS_ABORTED,
       .model_called = true},
  };
}

/// Bits of agreement: 0 when equal, else how many of the last bits differ.
double ulps_apart(double a, double b) {
  if (a == b || (std::isnan(a) && std::isnan(b))) return 0.0;
  return std::fabs(a - b) / (std::numeric_limits<double>::epsilon() * std::max(std::fabs(a), std::fabs(b)));
}

TEST(LsFunc3Polynomial, AgreesWithTheGeneralFitOfThePolynomialModel) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    FitState general = make_state(c.x, c.y, c.sig, c.start, c.flags);
    FitState fast = general;
    ASSERT_EQ(run(&LS_FUNC3, general), c.status);
    ASSERT_EQ(run(&LS_FUNC3_POLYNOMIAL, fast), c.status);
    EXPECT_EQ(fast.model_calls > 0, c.model_called) << fast.model_calls;
    for (std::size_t k = 1; k <= c.start.size(); ++k) {
      EXPECT_LE(ulps_apart(fast.coef[k], general.coef[k]), c.ulps) << "coefficient " << k;
      EXPECT_LE(ulps_apart(fast.basis[k], general.basis[k]), c.ulps) << "deviation " << k;
      if (c.flags[k - 1] == 0) {
        EXPECT_EQ(fast.coef[k], c.start[k - 1]) << "held " << k;
      }
    }
    EXPECT_LE(ulps_apart(fast.chisq, general.chisq), c.chisq_ulps);
    // The cells and basis slot 0 as the model leaves them at the last point.
    EXPECT_EQ(fast.eval_x, general.eval_x);
    EXPECT_LE(ulps_apart(fast.eval_y, general.eval_y), c.ulps);
    EXPECT_EQ(fast.basis[0], general.basis[0]);
  }
}

// FitData with the built-in polynomial goes through the polynomial entry
// point: its results are that entry point's to the bit, which on this cubic
// (x^3 by running products) differ from the general fit of the same model.
TEST(LsFunc3Polynomial, FitDataOfTheBuiltInPolynomialUsesIt) {
  const Case cubic = cases()[2];
  ASSERT_EQ(cubic.start.size(), 4u);
  FitState general = make_state(cubic.x, cubic.y, cubic.sig, cubic.start, cubic.flags);
  FitState fast = general;
  ASSERT_EQ(run(&LS_FUNC3, general), KESTRUM_OK);
  ASSERT_EQ(run(&LS_FUNC3_POLYNOMIAL, fast), KESTRUM_OK);

  orvalisx::LeastSqX fitter;
  fitter.InitNew();
  std::vector<double> co = cubic.start, stddev(4);
  double chi_square = 0.0;
  ASSERT_EQ(fitter.FitData(static_cast<orvalisx::Long>(cubic.x.size()), 4, cubic.x, cubic.y, cubic.sig, {},
                           co, stddev, chi_square),
            KESTRUM_OK);
  bool differs_from_general = false;
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(co[k], fast.coef[k + 1]) << k;
    EXPECT_EQ(stddev[k], fast.basis[k + 1]) << k;
    differs_from_general = differs_from_general || co[k] != general.coef[k + 1];
  }
  EXPECT_EQ(chi_square, fast.chisq);
  EXPECT_TRUE(differs_from_general) << "the data no longer tells the two designs apart";
}

}  // namespace
