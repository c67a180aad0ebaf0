// The faces' argument rules: each rule's edges and words, and the limits it shares with the members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "orvalisx/orvalisx.hpp"

namespace {

using namespace orvalisx;
using faces::Rule;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  Rule rule;
  double value;
  double bound;
  const char* refusal;  // nullptr: the value meets the rule
};

// Each rule at and beside its edges, with NaN and the infinities; the refusals word for word.
const Case kCases[] = {
    {Rule::sigma, 1e-300, 0, nullptr},
    {Rule::sigma, 0.0, 0, "sigma 0: must be above 0 and finite"},
    {Rule::sigma, -0.0, 0, "sigma -0: must be above 0 and finite"},
    {Rule::sigma, -2.5, 0, "sigma -2.5: must be above 0 and finite"},
    {Rule::sigma, kInf, 0, "sigma inf: must be above 0 and finite"},
    {Rule::sigma, kNaN, 0, "sigma nan: must be above 0 and finite"},
    {Rule::sample_rate, 100.0, 0, nullptr},
    {Rule::sample_rate, 0.0, 0, "sample_rate 0: must be above 0 and finite"},
    {Rule::sample_rate, kInf, 0, "sample_rate inf: must be above 0 and finite"},
    {Rule::cutoff, 24.99, 50, nullptr},
    {Rule::cutoff, 1e-9, 50, nullptr},
    {Rule::cutoff, 25.0, 50, "cutoff 25: must be above 0 and below half the rate (25)"},
    {Rule::cutoff, 0.0, 50, "cutoff 0: must be above 0 and below half the rate (25)"},
    {Rule::cutoff, -1.0, 10, "cutoff -1: must be above 0 and below half the rate (5)"},
    {Rule::cutoff, 60.0, 100, "cutoff 60: must be above 0 and below half the rate (50)"},
    {Rule::cutoff, kNaN, 50, "cutoff nan: must be above 0 and below half the rate (25)"},
    {Rule::tracker_gain, 1.99, 0, nullptr},
    {Rule::tracker_gain, 0.01, 0, nullptr},
    {Rule::tracker_gain, 2.0, 0, "tracker_gain 2: must be above 0 and below 2"},
    {Rule::tracker_gain, 2.5, 0, "tracker_gain 2.5: must be above 0 and below 2"},
    {Rule::tracker_gain, 0.0, 0, "tracker_gain 0: must be above 0 and below 2"},
    {Rule::tracker_gain, kNaN, 0, "tracker_gain nan: must be above 0 and below 2"},
    {Rule::smoothing_length, 0.0, 0, nullptr},
    {Rule::smoothing_length, 2147483647.0, 0, nullptr},
    {Rule::smoothing_length, 2147483648.0, 0,
     "smoothing_length 2147483648: must be a whole number from 0 to 2147483647"},
    {Rule::smoothing_length, -1.0, 0, "smoothing_length -1: must be a whole number from 0 to 2147483647"},
    {Rule::smoothing_length, 2.5, 0, "smoothing_length 2.5: must be a whole number from 0 to 2147483647"},
    {Rule::fir_weights, 1.0, 0, nullptr},
    {Rule::fir_weights, 256.0, 0, nullptr},
    {Rule::fir_weights, 0.0, 0, "fir_weights holds 0 weights: must hold a power of 2 from 1 to 256"},
    {Rule::fir_weights, 3.0, 0, "fir_weights holds 3 weights: must hold a power of 2 from 1 to 256"},
    {Rule::fir_weights, 512.0, 0, "fir_weights holds 512 weights: must hold a power of 2 from 1 to 256"},
    {Rule::fit_degree, 0.0, 0, nullptr},
    {Rule::fit_degree, 99.0, 0, nullptr},
    {Rule::fit_degree, 100.0, 0, "fit_degree 100: must be a whole number from 0 to 99"},
    {Rule::fit_degree, -1.0, 0, "fit_degree -1: must be a whole number from 0 to 99"},
    {Rule::fit_parameters, 1.0, 0, nullptr},
    {Rule::fit_parameters, 100.0, 0, nullptr},
    {Rule::fit_parameters, 0.0, 0, "fit_parameters holds 0 parameters: must hold 1 to 100"},
    {Rule::fit_parameters, 101.0, 0, "fit_parameters holds 101 parameters: must hold 1 to 100"},
    {Rule::fit_points, 2147483647.0, 0, nullptr},
    {Rule::fit_points, 2147483648.0, 0, "fit_points holds 2147483648 points: must hold at most 2147483647"},
    {Rule::parameter, -1e308, 0, nullptr},
    {Rule::parameter, kNaN, 0, "parameter nan: must be finite"},
    {Rule::parameter, -kInf, 0, "parameter -inf: must be finite"},
    {Rule::search_end, 0.0, 0, nullptr},
    {Rule::search_end, kInf, 0, "search_end inf: must be finite"},
    {Rule::search_accuracy, 0.0, 0, nullptr},
    {Rule::search_accuracy, 1e-300, 0, nullptr},
    {Rule::search_accuracy, kInf, 0, "search_accuracy inf: must be 0 or more and finite"},
    {Rule::search_accuracy, -1.0, 0, "search_accuracy -1: must be 0 or more and finite"},
    {Rule::search_accuracy, kNaN, 0, "search_accuracy nan: must be 0 or more and finite"},
    {Rule::abscissa, 2.0, 1.5, nullptr},
    {Rule::abscissa, 1.5, 1.5, "abscissa 1.5: must be above the abscissa before it (1.5)"},
    {Rule::abscissa, 1.0, 1.5, "abscissa 1: must be above the abscissa before it (1.5)"},
    {Rule::abscissa, kNaN, 1.5, "abscissa nan: must be above the abscissa before it (1.5)"},
    {Rule::interpolation_points, 1.0, 0, nullptr},
    {Rule::interpolation_points, 0.0, 0, "interpolation_points holds 0 points: must hold 1 to 2147483647"},
    {Rule::interpolation_points, 2147483648.0, 0,
     "interpolation_points holds 2147483648 points: must hold 1 to 2147483647"},
    {Rule::kalman_measurements, 20.0, 0, nullptr},
    {Rule::kalman_measurements, 0.0, 0, nullptr},
    {Rule::kalman_measurements, 21.0, 0, "kalman_measurements holds 21 measurements: must hold at most 20"},
    {Rule::long_value, -2147483648.0, 0, nullptr},
    {Rule::long_value, 2147483647.0, 0, nullptr},
    {Rule::long_value, 2147483648.0, 0,
     "long_value 2147483648: must be a whole number from -2147483648 to 2147483647"},
    {Rule::long_value, -2147483649.0, 0,
     "long_value -2147483649: must be a whole number from -2147483648 to 2147483647"},
    {Rule::integer_value, -32768.0, 0, nullptr},
    {Rule::integer_value, 32767.0, 0, nullptr},
    {Rule::integer_value, 32768.0, 0, "integer_value 32768: must be a whole number from -32768 to 32767"},
    {Rule::integer_value, -32769.0, 0, "integer_value -32769: must be a whole number from -32768 to 32767"},
};

TEST(FaceRules, EachRuleAcceptsItsRangeAndRefusesTheRestInItsWords) {
  for (const Case& c : kCases) {
    const std::string name(faces::rule_name(c.rule));
    SCOPED_TRACE(name + " " + std::to_string(c.value));
    EXPECT_EQ(faces::meets(c.rule, c.value, c.bound), c.refusal == nullptr);
    const std::optional<std::string> refused = faces::check(c.rule, name, c.value, c.bound);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(refused.has_value()) << *refused;
    } else {
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(*refused, c.refusal);
      EXPECT_EQ(faces::refusal(c.rule, name, c.value, c.bound), c.refusal);
    }
  }
}

TEST(FaceRules, TheFirstRefusedOfManyValuesIsFound) {
  for (const Case& c : kCases) {
    const double one[] = {c.value};
    EXPECT_EQ(faces::first_refused(c.rule, one, c.bound), c.refusal == nullptr ? 1u : 0u)
        << faces::rule_name(c.rule) << " " << c.value;
  }
  const double sigmas[] = {1.0, 2.0, 0.5, kNaN, 0.0};
  EXPECT_EQ(faces::first_refused(Rule::sigma, sigmas), 3u);
  EXPECT_EQ(faces::first_refused(Rule::sigma, std::span(sigmas, 3)), 3u);
  EXPECT_EQ(faces::first_refused(Rule::cutoff, std::span(sigmas, 3), 3.0), 1u);  // 2 is not below 3 / 2
  EXPECT_EQ(faces::first_refused(Rule::sigma, std::span<const double>()), 0u);
}

TEST(FaceRules, TheWordsNameTheArgumentAsTheFaceSpellsIt) {
  EXPECT_EQ(faces::refusal(Rule::tracker_gain, "--alpha", 2.5), "--alpha 2.5: must be above 0 and below 2");
  EXPECT_EQ(faces::refusal(Rule::sigma, "sigma[3]", 0.0), "sigma[3] 0: must be above 0 and finite");
}

TEST(FaceRules, EveryRuleIsFoundByItsName) {
  for (const Case& c : kCases) {
    const std::optional<Rule> found = faces::rule_named(faces::rule_name(c.rule));
    ASSERT_TRUE(found.has_value()) << faces::rule_name(c.rule);
    EXPECT_EQ(*found, c.rule);
  }
  EXPECT_FALSE(faces::rule_named("Sigma").has_value());
  EXPECT_FALSE(faces::rule_named("sigmas").has_value());
  EXPECT_FALSE(faces::rule_named("").has_value());
}

TEST(FaceRules, FirWeightCountsAreTheLengthsTheMemberBuildsTapsFrom) {
  StandaloneContainer host;
  std::vector<std::string> messages;
  host.set_message_sink([&](std::string_view text) { messages.emplace_back(text); });
  SigProcX filter(host);
  filter.InitNew();
  const std::vector<double> weights(1100, 1.0);
  for (Long n = 0; n <= 1100; ++n) {
    messages.clear();
    double out = 0.0;
    filter.FIR_Filter(True, 0.0, n, weights[0], out);
    // A length the member refuses shows a message; 0 fails its logarithm silently.
    const bool member_builds = n > 0 && messages.empty();
    EXPECT_EQ(faces::meets(Rule::fir_weights, n), member_builds) << n;
  }
  EXPECT_EQ(faces::kMaxFirWeights, 256);
}

TEST(FaceRules, TheCoefficientAndMeasurementLimitsAreTheMembers) {
  // FitData fits kMaxFitCoefficients coefficients and returns -1 for one more, before the library.
  LeastSqX fit;
  fit.InitNew();
  const Long most = faces::kMaxFitCoefficients;
  std::vector<double> x(most + 1), y(most + 1), sig(most + 1, 1.0), co(most + 1), sd(most + 1);
  for (Long i = 0; i <= most; ++i) x[i] = y[i] = i;
  double chi2 = 0.0;
  EXPECT_EQ(fit.FitData(most + 1, most + 1, x, y, sig, UserFunc(), co, sd, chi2), -1);
  EXPECT_EQ(last_fit_iterations(), 0);
  EXPECT_NE(fit.FitData(most + 1, most, x, y, sig, UserFunc(), co, sd, chi2), -1);
  EXPECT_TRUE(faces::meets(Rule::fit_parameters, most));
  EXPECT_FALSE(faces::meets(Rule::fit_parameters, most + 1));
  EXPECT_TRUE(faces::meets(Rule::fit_degree, most - 1));
  EXPECT_FALSE(faces::meets(Rule::fit_degree, most));

  // Kalman steps take kMaxKalmanMeasurements measurements and raise 9 for one more.
  KalmanFtX kalman;
  kalman.InitNew();
  for (Long m : {faces::kMaxKalmanMeasurements, faces::kMaxKalmanMeasurements + 1}) {
    std::vector<double> z(m, 1.0), r(m * m, 0.0), h(m, 1.0), state{0.0}, p{1.0}, q{0.0}, phi{1.0};
    for (Long i = 0; i < m; ++i) r[i * m + i] = 1.0;
    kalman.is_c_code(True);
    Long error = 0;
    try {
      kalman.Kalman(std::span<const double>(z), r, state, p, h, q, phi, 1, m);
    } catch (const RuntimeError& e) {
      error = e.number();
    }
    EXPECT_EQ(error, faces::meets(Rule::kalman_measurements, m) ? 0 : err::subscript) << m;
  }
}

TEST(FaceRules, TheThreadAndTransformLimitsAreTheMembers) {
  // A setting above kMaxThreads counts as kMaxThreads, process-wide and per thread.
  const Long before = max_threads();
  for (Long asked : {faces::kMaxThreads - 1, faces::kMaxThreads, faces::kMaxThreads + 1, Long{100000}}) {
    set_max_threads(asked);
    EXPECT_EQ(max_threads(), std::min(asked, faces::kMaxThreads)) << asked;
    const Long previous = set_thread_max_threads(asked);
    EXPECT_EQ(thread_max_threads(), std::min(asked, faces::kMaxThreads)) << asked;
    set_thread_max_threads(previous);
  }
  set_max_threads(before);

  // kMaxTransformPoints points are the most whose 2n reals a Long counts; one more is the overflow error.
  FFTX fft;
  fft.InitNew();
  double one = 0.0;
  try {
    fft.FFT(one, faces::kMaxTransformPoints + 1);
    ADD_FAILURE() << "a transform of kMaxTransformPoints + 1 points ran";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), err::overflow);
  }
  EXPECT_EQ(Long{2} * faces::kMaxTransformPoints + 1, std::numeric_limits<Long>::max());
}

TEST(FaceRules, TrackerGainsInTheRangeConvergeAndThoseOutsideDoNot) {
  // A constant measurement: within (0, 2) the estimate settles on it, beyond the edges it does not.
  for (double gain : {0.05, 1.0, 1.95, -0.05, 2.05}) {
    SigProcX tracker;
    tracker.InitNew();
    tracker.Alpha_Gain(gain);
    tracker.Beta_Gain(gain);
    double estimate = 0.0, rate = 0.0;
    for (int step = 0; step < 2000; ++step) tracker.alpha_beta(3.0, estimate, rate);
    const bool settled = std::fabs(estimate - 3.0) < 1e-9 && std::fabs(rate) < 1e-9;
    EXPECT_EQ(settled, faces::meets(Rule::tracker_gain, gain)) << gain;
  }
}

TEST(FaceRules, StandardDeviationsAreScaledByTheReducedChiSquareWhereThereAreDegreesOfFreedom) {
  struct Scale {
    double chi_square;
    Long points, fitted;
    bool asked;
    bool scaled;
    double factor;
  };
  const Scale cases[] = {{8.0, 5, 3, true, true, 2.0},
                         {8.0, 5, 3, false, false, 1.0},
                         {8.0, 3, 3, true, false, 1.0},
                         {8.0, 2, 3, true, false, 1.0},
                         {0.0, 10, 1, true, true, 0.0},
                         {18.0, 3, 1, true, true, 3.0},
                         {8.0, 4, 3, true, true, std::sqrt(8.0)},
                         {2147483646.0, 2147483647, 1, true, true, 1.0}};
  for (const Scale& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chi_square << " " << c.points << " " << c.fitted << " " << c.asked);
    EXPECT_EQ(faces::deviation_scale(c.chi_square, c.points, c.fitted, c.asked), c.factor);
    EXPECT_EQ(faces::deviations_scaled(c.points, c.fitted, c.asked), c.scaled);
  }
}

TEST(FaceRules, AFailedSortIsReportedAsExhaustedMemory) {
  try {
    faces::raise_failed_sort();
    FAIL() << "nothing raised";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), err::out_of_memory);
    EXPECT_STREQ(error.what(), "Out of memory");
  }
}

TEST(FaceRules, OnlyAConvergedFitOrOneOutOfEvaluationsHasAResultToReport) {
  for (Long status = -10; status <= 10; ++status)
    EXPECT_EQ(faces::fit_has_result(status), status == 0 || status == -5) << status;
}

}  // namespace
