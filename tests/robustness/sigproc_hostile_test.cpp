// SigProcX under hostile counts and values: documented outcomes, and no write outside the caller's elements.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "orvalisx/sigprocx.hpp"
#include "robustness/guarded.hpp"
#include "support/error_number.hpp"

namespace {

using namespace orvalisx;
using orvalisx::testing::error_number;
using namespace robustness;

/// A new SigProcX on a host that records message boxes.
struct Fixture {
  StandaloneContainer host;
  std::vector<std::string> messages;
  SigProcX sig{host};
  Fixture() {
    host.set_message_sink([this](std::string_view text) { messages.emplace_back(text); });
    sig.InitNew();
  }
};

/// What a call gives: its value when it returns, or the error it raises.
struct Outcome {
  Long error;
  Double value;  // NaN stands for "a NaN"; compared bit-blind
};

::testing::AssertionResult same(const Outcome& expected, Long error, Double value) {
  if (error != expected.error) return ::testing::AssertionFailure() << "error " << error << ", expected " << expected.error;
  if (error != 0) return ::testing::AssertionSuccess();
  if (std::isnan(expected.value) ? std::isnan(value) : value == expected.value) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "value " << value << ", expected " << expected.value;
}

struct PointsRow {
  const char* what;
  Long numpoints;
  std::vector<Double> x, y;
  Double xwant;
  Outcome interpolate, spline;  // spline with initialize True
};

// interpolate traps every error (0); Spline_interpolate raises 9 for a
// negative count and traps everything later (0). Quiet NaNs pass through.
TEST(SigProcHostile, InterpolationCountsAndValues) {
  const std::vector<PointsRow> rows = {
      {"negative count", -1, {1, 2, 3}, {4, 5, 6}, 2.0, {0, 0.0}, {err::subscript, 0}},
      {"most negative count", robustness::kLongMin, {1, 2}, {4, 5}, 2.0, {0, 0.0}, {err::subscript, 0}},
      {"zero count", 0, {}, {}, 2.0, {0, 0.0}, {0, 0.0}},
      {"one point", 1, {1}, {7}, 2.0, {0, 7.0}, {0, 7.0}},
      {"NaN query", 3, {1, 2, 3}, {4, 5, 6}, kNaN, {0, kNaN}, {0, kNaN}},
      {"infinite query", 3, {1, 2, 3}, {4, 5, 9}, kInf, {0, kInf}, {0, 0.0}},
      {"NaN ordinate", 3, {1, 2, 3}, {4, kNaN, 6}, 2.5, {0, kNaN}, {0, kNaN}},
      {"infinite ordinate", 3, {1, 2, 3}, {4, kInf, 6}, 2.5, {0, 0.0}, {0, 0.0}},
      {"two equal abscissae", 2, {1, 1}, {4, 5}, 2.0, {0, 0.0}, {0, 0.0}},
      {"all abscissae equal", 4, {1, 1, 1, 1}, {4, 5, 6, 7}, 1.0, {0, 6.0}, {0, 0.0}},
  };
  for (const PointsRow& row : rows) {
    SCOPED_TRACE(row.what);
    Fixture f;
    Guarded<Double> x(row.x.size()), y(row.y.size());
    for (std::size_t i = 0; i < row.x.size(); ++i) x[i] = row.x[i], y[i] = row.y[i];
    const Recorded points{&x, &y};
    Double value = -1.0;
    Long error = error_number([&] { value = f.sig.interpolate(row.numpoints, x.first(), y.first(), row.xwant); });
    EXPECT_TRUE(same(row.interpolate, error, value)) << "interpolate";
    error = error_number([&] { value = f.sig.Spline_interpolate(True, row.numpoints, x.first(), y.first(), row.xwant); });
    EXPECT_TRUE(same(row.spline, error, value)) << "Spline_interpolate";
    EXPECT_TRUE(points.intact());
  }
}

// Counts beyond the spans are refused with 9 whatever their size.
TEST(SigProcHostile, SpanFormsRefuseCountsBeyondTheSpans) {
  Fixture f;
  Guarded<Double> x{1, 2, 3}, y{4, 5, 6};
  std::span<const Double> xs(&x.first(), 3), ys(&y.first(), 3);
  for (Long n : {4, 1 << 28, robustness::kLongMax}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(error_number([&] { f.sig.interpolate(n, xs, ys, 1.5); }), err::subscript);
    EXPECT_EQ(error_number([&] { f.sig.Spline_interpolate(True, n, xs, ys, 1.5); }), err::subscript);
  }
  Double out = 5.0;
  EXPECT_EQ(error_number([&] { f.sig.FIR_Filter(True, 0.0, 8, xs, out); }), err::subscript);
  EXPECT_EQ(out, 5.0);
  EXPECT_TRUE(x.guards_intact());
}

struct IirRow {
  const char* what;
  Double x, cutoff, sample;
  Long design, step;  // the results of the design call and of the next sample
};

// IIR_Filter returns the number of the error that stopped it.
TEST(SigProcHostile, IirFilterReturnsTheErrorNumber) {
  const std::vector<IirRow> rows = {
      {"zero sample rate", 1.0, 10.0, 0.0, err::division_by_zero, 0},
      {"zero over zero", 1.0, 0.0, 0.0, err::overflow, 0},
      {"infinite cutoff", 1.0, kInf, 100.0, err::overflow, 0},
      {"NaN cutoff passes through", 1.0, kNaN, 100.0, 0, 0},
      {"infinite sample", kInf, 10.0, 100.0, 0, err::overflow},
      {"huge cutoff", 1.0, 1e308, 1e-10, err::overflow, 0},
  };
  for (const IirRow& row : rows) {
    SCOPED_TRACE(row.what);
    Fixture f;
    Double low = -7.0, high = -7.0;
    EXPECT_EQ(f.sig.IIR_Filter(True, 1.0, row.cutoff, row.sample, low, high), row.design);
    EXPECT_EQ(f.sig.IIR_Filter(False, row.x, row.cutoff, row.sample, low, high), row.step);
  }
}

struct FirRow {
  const char* what;
  Boolean init;
  Long n;
  std::size_t held;  // weights the caller holds
  std::size_t messages;
};

// FIR_Filter's result is always the Integer 0; a trapped error gives output 0,
// a refused length a message box and no change.
TEST(SigProcHostile, FirFilterLengths) {
  const std::vector<FirRow> rows = {
      {"design with zero weights", True, 0, 0, 0},
      {"design with negative weights", True, -4, 0, 0},
      {"design with the most negative count", True, robustness::kLongMin, 0, 0},
      {"design with three weights", True, 3, 3, 1},
      {"design with 512 weights", True, 512, 0, 1},
      {"design with the largest count", True, robustness::kLongMax, 0, 1},
      {"step with a ring past 32 bits", False, robustness::kLongMax, 0, 0},
      {"step with a ring of 2^31", False, 1 << 30, 0, 0},
      {"step with a negative length", False, -1, 0, 0},
  };
  for (const FirRow& row : rows) {
    SCOPED_TRACE(row.what);
    Fixture f;
    Guarded<Double> weights(row.held, 1.0);
    Guarded<Double> out(1, 9.0);
    Variant result;
    EXPECT_EQ(error_number([&] { result = f.sig.FIR_Filter(row.init, 1.0, row.n, weights.first(), out.first()); }), 0);
    EXPECT_EQ(result.type(), VariantType::Integer);
    EXPECT_EQ(result.to_integer(), 0);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(f.messages.size(), row.messages);
    EXPECT_TRUE(weights.guards_intact());
    EXPECT_TRUE(out.guards_intact());
  }
}

// NaN weights design a filter whose output is NaN, raising nothing.
TEST(SigProcHostile, FirFilterNaNWeights) {
  Fixture f;
  Guarded<Double> weights{1.0, kNaN};
  Double out = 1.0;
  f.sig.FIR_Filter(True, 0.0, 2, weights.first(), out);
  for (int i = 0; i < 4; ++i) f.sig.FIR_Filter(False, 1.0, 2, weights.first(), out);
  EXPECT_TRUE(std::isnan(out));
  EXPECT_TRUE(weights.guards_intact());
}

// Data and alpha_beta raise their float faults; a quiet NaN passes.
TEST(SigProcHostile, DataAndAlphaBetaFaults) {
  {
    Fixture f;
    f.sig.Low_pass_kernal(-1);
    Double low, mid, high;
    f.sig.Data(1.0, low, mid, high);
    EXPECT_EQ(error_number([&] { f.sig.Data(2.0, low, mid, high); }), err::division_by_zero);
    f.sig.Low_pass_kernal(4);
    EXPECT_EQ(error_number([&] { f.sig.Data(kNaN, low, mid, high); }), 0);
    EXPECT_TRUE(std::isnan(low));
    Fixture g;
    g.sig.Data(1.0, low, mid, high);
    EXPECT_EQ(error_number([&] { g.sig.Data(kInf, low, mid, high); }), err::overflow);
  }
  {
    Fixture f;
    Double alpha = 0, beta = 0;
    f.sig.Alpha_Gain(0.5);
    f.sig.Beta_Gain(0.1);
    EXPECT_EQ(error_number([&] { f.sig.alpha_beta(kNaN, alpha, beta); }), 0);
    EXPECT_TRUE(std::isnan(alpha));
    Fixture g;
    g.sig.Alpha_Gain(0.5);
    EXPECT_EQ(error_number([&] { g.sig.alpha_beta(1e308, alpha, beta); }), 0);
    EXPECT_EQ(error_number([&] { g.sig.alpha_beta(-1e308, alpha, beta); }), err::overflow);
    Fixture h;
    EXPECT_EQ(error_number([&] { h.sig.alpha_beta(kInf, alpha, beta); }), err::overflow);
  }
  Fixture f;
  EXPECT_EQ(error_number([&] { (void)f.sig.Init_Filter(); }), err::get_refused_run_mode);
}

}  // namespace
