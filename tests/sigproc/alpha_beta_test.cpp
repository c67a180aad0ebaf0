// SigProcX.alpha_beta: the two-gain tracker from a zero state.
#include <vector>

#include "sigproc/sigproc_test_support.hpp"

namespace {

using namespace orvalisx;
using namespace sigproc_test;

struct TrackerCase {
  const char* name;
  double alpha_gain, beta_gain;
  std::vector<double> measurements;
  std::vector<std::pair<double, double>> outputs;  // (alpha, beta) after each call
};

TEST(AlphaBeta, KnownSequences) {
  const TrackerCase cases[] = {
      {"zero gains", 0, 0, {3, -8, 1e6}, {{0, 0}, {0, 0}, {0, 0}}},
      {"unit gains", 1, 1, {3, -8, 1.5}, {{3, 3}, {-8, -11}, {1.5, 9.5}}},
      {"no start-up step", 0.5, 0.1, {10, 10}, {{5, 1}, {8, 0.9}}},
      {"gains above one", 1.5, 2, {2, 2}, {{3, 4}, {(4 + 3) * -0.5 + 3, 4 * -1 + 0}}},
  };
  for (const TrackerCase& c : cases) {
    Host host;
    NewSigProcX s(host);
    s.Alpha_Gain(c.alpha_gain);
    s.Beta_Gain(c.beta_gain);
    for (std::size_t i = 0; i < c.measurements.size(); ++i) {
      double alpha = -1, beta = -1;
      EXPECT_EQ(s.alpha_beta(c.measurements[i], alpha, beta), 0);
      EXPECT_DOUBLE_EQ(alpha, c.outputs[i].first) << c.name << " call " << i;
      EXPECT_DOUBLE_EQ(beta, c.outputs[i].second) << c.name << " call " << i;
    }
  }
}

TEST(AlphaBeta, ConstantMeasurementSettles) {
  for (auto [a, b] : {std::pair{0.3, 0.05}, {1.9, 0.5}, {0.05, 1.5}}) {
    Host host;
    NewSigProcX s(host);
    s.Alpha_Gain(a);
    s.Beta_Gain(b);
    double alpha = 0, beta = 0;
    for (int i = 0; i < 5000; ++i) s.alpha_beta(-4.0, alpha, beta);
    EXPECT_NEAR(alpha, -4.0, 1e-9) << a << " " << b;
    EXPECT_NEAR(beta, 0.0, 1e-9) << a << " " << b;
  }
}

TEST(AlphaBeta, OverflowReachesTheCallerAfterTheMeasurementIsKept) {
  Host host;
  NewSigProcX s(host);
  s.Alpha_Gain(1e308);
  s.Beta_Gain(0);
  double alpha = -1, beta = -1;
  EXPECT_EQ(error_number([&] { s.alpha_beta(1e308, alpha, beta); }), 6);
  EXPECT_EQ(alpha, -1.0);
  EXPECT_EQ(beta, -1.0);
  // Steps 1 and 2 ran: the failing call's measurement is the previous one.
  s.Alpha_Gain(1);
  s.Beta_Gain(1);
  s.alpha_beta(5e307, alpha, beta);
  EXPECT_EQ(alpha, 5e307);
  EXPECT_EQ(beta, 5e307 - 1e308);
}

}  // namespace
