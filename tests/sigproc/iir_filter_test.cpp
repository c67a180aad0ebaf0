// SigProcX.IIR_Filter: design with the angle factor, steps, scipy responses and returned errors.
#include <cmath>
#include <numbers>

#include "sigproc/sigproc_test_support.hpp"

namespace {

using namespace orvalisx;
using namespace sigproc_test;

struct FirstCall {
  Boolean init;
  double x, low, high;
};

// A new instance: a design (init exactly True) passes the sample through, a
// step runs on zero coefficients, so that the low output is 0.
TEST(IirFilter, FirstCallOfANewInstance) {
  const FirstCall cases[] = {{True, 4.5, 4.5, 4.5}, {False, 3.0, 0.0, 3.0}};
  for (const FirstCall& c : cases) {
    SCOPED_TRACE(c.init);
    Host host;
    NewSigProcX s(host);
    double low = -1, high = -1;
    EXPECT_EQ(s.IIR_Filter(c.init, c.x, 100, 1000, low, high), 0);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

// init = 1 is not True: a step from the design, where a re-design would pass
// the sample through. x = 2 tells the two apart (x = 0 would not: both give
// outputs that sum to 0).
TEST(IirFilter, InitOtherThanTrueStepsFromTheDesign) {
  Host host;
  NewSigProcX s(host);
  double low = -1, high = -1;
  ASSERT_EQ(s.IIR_Filter(True, 4.5, 100, 1000, low, high), 0);
  const double w = ((3.14152927 + 3.14152927) * 100) / 1000;
  const double b = std::cos(w) / (std::sin(w) + 1.0);
  const double a = (1.0 - b) / 2.0;
  EXPECT_EQ(s.IIR_Filter(1, 2.0, 100, 1000, low, high), 0);
  EXPECT_EQ(low, 4.5 * b + (4.5 + 2.0) * a);
  EXPECT_EQ(high, 2.0 - low);
  EXPECT_NE(low, 2.0);
}

TEST(IirFilter, QuarterSampleRateUsesTheAngleFactorNotPi) {
  Host host;
  NewSigProcX s(host);
  double low, high;
  s.IIR_Filter(True, 1.0, 250, 1000, low, high);
  s.IIR_Filter(False, 3.0, 250, 1000, low, high);
  const double w = 0.5 * 3.14152927;
  const double b = std::cos(w) / (1 + std::sin(w));
  const double a = (1 - b) / 2;
  EXPECT_EQ(low, 1.0 * b + (1.0 + 3.0) * a);
  // With pi the pole at fs/4 would be zero and the output exactly 2.
  const double pi_pole = std::cos(std::numbers::pi / 2) / (1 + std::sin(std::numbers::pi / 2));
  EXPECT_NE(low, 1.0 * pi_pole + 4.0 * ((1 - pi_pole) / 2));
  // A constant input settles at the input.
  for (int i = 0; i < 200; ++i) s.IIR_Filter(False, 3.0, 250, 1000, low, high);
  EXPECT_NEAR(low, 3.0, 1e-12);
  EXPECT_NEAR(high, 0.0, 1e-12);
}

TEST(IirFilter, MatchesScipyFirstOrderResponses) {
  for (const IirFixture& f : kIirFixtures) {
    Host host;
    NewSigProcX s(host);
    double low, high;
    ASSERT_EQ(s.IIR_Filter(True, kIirSignal[0], f.cutoff, f.sample, low, high), 0);
    for (std::size_t i = 1; i < kIirSignal.size(); ++i) {
      ASSERT_EQ(s.IIR_Filter(False, kIirSignal[i], f.cutoff, f.sample, low, high), 0);
      EXPECT_TRUE(near_relative(f.lowpass[i - 1], low, 1e-12)) << "cut-off " << f.cutoff << ", sample " << i;
      EXPECT_EQ(high, kIirSignal[i] - low);
    }
  }
}

struct FailingDesign {
  double cutoff, sample;
  Long error;
};

TEST(IirFilter, FailedDesignReturnsTheErrorAndKeepsThePreviousFilter) {
  const FailingDesign cases[] = {
      {100, 0, 11},      // division by zero
      {0, 0, 6},         // 0 / 0 is an invalid operation
      {1e308, 1e-5, 6},  // overflow of the angle
  };
  for (const FailingDesign& c : cases) {
    Host host;
    NewSigProcX s(host), reference(host);
    double low, high, ref_low, ref_high;
    s.IIR_Filter(True, 2.0, 100, 1000, low, high);
    reference.IIR_Filter(True, 2.0, 100, 1000, ref_low, ref_high);
    s.IIR_Filter(False, 5.0, 100, 1000, low, high);
    reference.IIR_Filter(False, 5.0, 100, 1000, ref_low, ref_high);

    low = high = -7.0;
    EXPECT_EQ(s.IIR_Filter(True, 9.0, c.cutoff, c.sample, low, high), c.error);
    EXPECT_EQ(low, -7.0);
    EXPECT_EQ(high, -7.0);
    // Coefficients and history are those of the first design.
    s.IIR_Filter(False, 1.0, 100, 1000, low, high);
    reference.IIR_Filter(False, 1.0, 100, 1000, ref_low, ref_high);
    EXPECT_EQ(low, ref_low);
    EXPECT_EQ(high, ref_high);
  }
}

TEST(IirFilter, FailedHighPassLeavesItAndTheHistoryUnwritten) {
  Host host;
  NewSigProcX s(host);
  double low, high;
  s.IIR_Filter(True, -1e308, 10, 1000, low, high);
  high = 42.0;
  // The low-pass is finite, the high-pass 1e308 - low overflows.
  EXPECT_EQ(s.IIR_Filter(False, 1e308, 10, 1000, low, high), 6);
  EXPECT_TRUE(std::isfinite(low));
  EXPECT_EQ(high, 42.0);
  // The history is still that of the design: previous input and output -1e308.
  NewSigProcX reference(host);
  double ref_low, ref_high;
  reference.IIR_Filter(True, -1e308, 10, 1000, ref_low, ref_high);
  s.IIR_Filter(False, 0.0, 10, 1000, low, high);
  reference.IIR_Filter(False, 0.0, 10, 1000, ref_low, ref_high);
  EXPECT_EQ(low, ref_low);
}

}  // namespace
