// SigProcX.FIR_Filter: length tests and their messages, the ring, the taps and trapped errors.
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "sigproc/sigproc_test_support.hpp"
#include "testing/random_values.hpp"

namespace {

using namespace orvalisx;
using namespace sigproc_test;

constexpr std::string_view kPowerOfTwo =
    "num_filter_weights must be a power of 2, e.g., 2, 4, 8, 16, 32, 64...";
constexpr std::string_view kTooLong = "num_filter_weights must be less than 512";

/// Weights and samples in [-1, 2).
std::vector<double> random_values(std::size_t n, unsigned seed) {
  return orvalisx::testing::random_values<std::mt19937>(n, seed, -1.0, 2.0);
}

/// One FIR call; checks that the result is the Integer 0.
double fir(SigProcX& s, Boolean init, double x, Long n, const std::vector<double>& weights) {
  double out = -99.0;
  const Variant result = s.FIR_Filter(init, x, n, weights.empty() ? out : weights[0], out);
  EXPECT_EQ(result.type(), VariantType::Integer);
  EXPECT_EQ(result.to_integer(), 0);
  return out;
}

/// The taps the filter should use: the real parts of the inverse DFT of the
/// weights divided by n, computed here by the direct sum.
std::vector<double> taps_of(const std::vector<double>& weights) {
  const std::size_t n = weights.size();
  std::vector<double> taps(n);
  for (std::size_t j = 0; j < n; ++j) {
    long double sum = 0;
    for (std::size_t k = 0; k < n; ++k)
      sum += weights[k] * std::cos(2 * std::numbers::pi_v<long double> * (j * k % n) / n);
    taps[j] = static_cast<double>(sum / n);
  }
  return taps;
}

TEST(FirFilter, LengthTestsShowTheirMessageAndKeepThePreviousFilter) {
  struct Case {
    Long n;
    std::string_view message;
  };
  const Case cases[] = {{3, kPowerOfTwo}, {600, kPowerOfTwo}, {12, kPowerOfTwo},
                        {512, kTooLong},  {1024, kTooLong},   {65536, kTooLong}};
  const std::vector<double> weights = random_values(4, 1);
  const std::vector<double> big = random_values(65536, 2);
  const std::vector<double> samples = random_values(40, 3);
  for (const Case& c : cases) {
    Host host;
    NewSigProcX s(host), reference(host);
    fir(s, True, 0, 4, weights);
    fir(reference, True, 0, 4, weights);
    for (int i = 0; i < 10; ++i) {
      fir(s, False, samples[i], 4, weights);
      fir(reference, False, samples[i], 4, weights);
    }
    EXPECT_EQ(fir(s, True, 0, c.n, big), 0.0);
    ASSERT_EQ(host.messages.size(), 1u) << c.n;
    EXPECT_EQ(host.messages[0], c.message) << c.n;
    for (int i = 10; i < 40; ++i)
      EXPECT_EQ(fir(s, False, samples[i], 4, weights), fir(reference, False, samples[i], 4, weights));
  }
}

TEST(FirFilter, AcceptedLengthsAreThePowersOfTwoBelow512) {
  for (Long n = 1; n <= 256; n *= 2) {
    Host host;
    NewSigProcX s(host);
    const std::vector<double> weights(static_cast<std::size_t>(n), 1.0);
    fir(s, True, 0, n, weights);
    EXPECT_TRUE(host.messages.empty()) << n;
    // All-ones weights give the single tap 1 at age 2n-1, counted twice.
    double out = 0;
    for (Long i = 0; i < 2 * n; ++i) out = fir(s, False, 1.0 + i, n, weights);
    EXPECT_NEAR(out, 2.0, 1e-12) << n;
  }
}

TEST(FirFilter, NonPositiveLengthsFailQuietly) {
  for (Long n : {0, -1, -4, -2147483647 - 1}) {
    Host host;
    NewSigProcX s(host);
    const std::vector<double> weights(4, 1.0);
    EXPECT_EQ(fir(s, True, 0, n, weights), 0.0);
    EXPECT_TRUE(host.messages.empty());
  }
}

TEST(FirFilter, FirstOutputComesOnThe2nthStep) {
  Host host;
  NewSigProcX s(host);
  const std::vector<double> weights = {4, 1, 0.5, 1};
  fir(s, True, 123.0, 4, weights);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(fir(s, False, 1.0, 4, weights), 0.0) << i;
  EXPECT_NE(fir(s, False, 1.0, 4, weights), 0.0);
}

TEST(FirFilter, ConstantInputGivesTwiceTheInput) {
  for (Long n : {2, 16, 256}) {
    Host host;
    NewSigProcX s(host);
    const std::vector<double> weights = random_values(static_cast<std::size_t>(n), 7);
    fir(s, True, 0, n, weights);
    double out = 0;
    for (Long i = 0; i < 3 * n; ++i) out = fir(s, False, 2.5, n, weights);
    EXPECT_TRUE(near_relative(5.0, out, 1e-12)) << n;
  }
}

TEST(FirFilter, OutputWeighsSamplesByAgeOverSeveralWraps) {
  for (Long n : {1, 4, 32}) {
    Host host;
    NewSigProcX s(host);
    const std::vector<double> weights = random_values(static_cast<std::size_t>(n), 11);
    const std::vector<double> taps = taps_of(weights);
    double tap_sum = 0;
    for (double t : taps) tap_sum += t;
    const std::vector<double> samples = random_values(static_cast<std::size_t>(7 * n + 3), 12);
    fir(s, True, 0, n, weights);
    for (std::size_t m = 0; m < samples.size(); ++m) {
      const double out = fir(s, False, samples[m], n, weights);
      const std::size_t ring = static_cast<std::size_t>(2 * n);
      if (m + 1 < ring) {
        EXPECT_EQ(out, 0.0);
        continue;
      }
      // Tap i weighs the sample of age 2n-1-i and the one of age i-1; tap 0
      // weighs the oldest sample twice.
      double y = 0;
      for (std::size_t i = 0; i < taps.size(); ++i) {
        const double older = samples[m - (ring - 1 - i)];
        const double newer = i == 0 ? older : samples[m - (i - 1)];
        y += taps[i] * (older + newer);
      }
      EXPECT_NEAR(out, y / tap_sum, 1e-11 * std::fabs(y / tap_sum) + 1e-13) << n << " step " << m;
    }
  }
}

TEST(FirFilter, StepsOfOtherLengthsBetweenStepsOfTheDesignsMatchTheRingToTheBit) {
  // Weights (5, 1, -3, 1) transform exactly into the taps (1, 2, 0, 2); the
  // slots above them keep the zeros of a new instance.
  const std::vector<double> weights = {5, 1, -3, 1};
  struct Reference {
    std::vector<double> kernel = std::vector<double>(513, 0.0), ring = std::vector<double>(513, 0.0);
    double weight_sum = 5;
    Long position = 0;
    bool full = false;
    double step(double x, Long n) {
      ring[std::size_t(position)] = x;
      if (++position > 2 * n - 1) {
        full = true;
        position = 0;
      }
      if (!full) return 0.0;
      return ring_tap_sum(ring.data(), kernel.data(), n, position) / weight_sum;
    }
  } reference;
  reference.kernel[0] = 1;
  reference.kernel[1] = 2;
  reference.kernel[3] = 2;
  Host host;
  NewSigProcX s(host);
  fir(s, True, 0, 4, weights);
  std::mt19937 rng(31);
  std::normal_distribution<double> sample(0, 3);
  std::uniform_int_distribution<int> pick(0, 9);
  const Long other_lengths[] = {1, 2, 8, 16};
  for (int call = 0; call < 600; ++call) {
    // Mostly the design's length, now and then a run of another one.
    const Long n = pick(rng) < 7 ? 4 : other_lengths[pick(rng) % 4];
    const double x = sample(rng);
    const double got = fir(s, False, x, n, weights), want = reference.step(x, n);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
        << "call " << call << ", n " << n << ": " << got << " against " << want;
  }
}

TEST(FirFilter, ARedesignOfTheSameLengthStartsAFreshRing) {
  const std::vector<double> first = random_values(8, 41), second = random_values(8, 42);
  const std::vector<double> samples = random_values(60, 43);
  for (int steps_before : {5, 16, 23}) {
    Host host;
    NewSigProcX redesigned(host), fresh(host);
    fir(redesigned, True, 0, 8, first);
    for (int i = 0; i < steps_before; ++i) fir(redesigned, False, 100.0 + i, 8, first);
    fir(redesigned, True, 0, 8, second);
    fir(fresh, True, 0, 8, second);
    for (double x : samples) {
      const double got = fir(redesigned, False, x, 8, second), want = fir(fresh, False, x, 8, second);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << steps_before;
    }
  }
}

TEST(FirFilter, ZeroWeightSumGivesZero) {
  Host host;
  NewSigProcX s(host);
  // Taps 1 and -1: the sum is exactly 0 and every output divides by it.
  const std::vector<double> weights = {0.0, 2.0};
  fir(s, True, 0, 2, weights);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(fir(s, False, 1.0 + i * i, 2, weights), 0.0);
  EXPECT_TRUE(host.messages.empty());
}

TEST(FirFilter, StepLongerThanTheArraysIsTrappedAndStaysInBounds) {
  Host host;
  NewSigProcX s(host);
  const std::vector<double> weights(4, 1.0);
  fir(s, True, 0, 4, weights);
  // A step length whose ring runs past index 512 fails there and keeps failing.
  for (int i = 0; i < 1200; ++i) EXPECT_EQ(fir(s, False, 1.0, 300, weights), 0.0);
  EXPECT_EQ(fir(s, False, 1.0, 4, weights), 0.0);
  EXPECT_EQ(fir(s, False, 1.0, 1073741824, weights), 0.0);  // 2n overflows
  // A new design recovers.
  fir(s, True, 0, 4, weights);
  double out = 0;
  for (int i = 0; i < 8; ++i) out = fir(s, False, 1.0, 4, weights);
  EXPECT_NEAR(out, 2.0, 1e-12);
  // With the ring full, a step told n = 300 stores its sample and moves on,
  // then reaches taps whose indices pass 512 and is trapped there.
  EXPECT_EQ(fir(s, False, 100.0, 300, weights), 0.0);
  // The taps are (1, 0, 0, 0): each output is twice the oldest sample, so the
  // 100 kept in the ring comes out once it is the oldest, 7 steps later.
  std::vector<double> outputs;
  for (int i = 0; i < 8; ++i) outputs.push_back(fir(s, False, 1.0, 4, weights));
  EXPECT_EQ(outputs, (std::vector<double>{2, 2, 2, 2, 2, 2, 200, 2}));
}

TEST(FirFilter, SpanFormChecksTheWeightsItReads) {
  Host host;
  NewSigProcX s(host);
  const std::vector<double> three(3, 1.0);
  double out = 0;
  EXPECT_EQ(error_number([&] { s.FIR_Filter(True, 0, 4, std::span<const double>(three), out); }), 9);
  // Lengths that read no weights need none.
  EXPECT_EQ(error_number([&] { s.FIR_Filter(True, 0, 3, std::span<const double>(), out); }), 0);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(error_number([&] { s.FIR_Filter(False, 1, 4, std::span<const double>(), out); }), 0);
  EXPECT_EQ(error_number([&] { s.FIR_Filter(True, 0, -2, std::span<const double>(), out); }), 0);
  EXPECT_EQ(error_number([&] { s.FIR_Filter(True, 0, 2, std::span<const double>(three), out); }), 0);
}

TEST(FirFilter, AStepLongerThanItsDesignUsesTheTapsLeftByAnEarlierOne) {
  // Taps 2 and 3 of an earlier design of 4 stay after a design of 2; a step
  // told n = 4 weighs them, and their product with the samples overflows.
  Host host;
  NewSigProcX s(host);
  double out = -1;
  const double huge[] = {1e300, 0, 0, 0}, plain[] = {1, 1};
  s.FIR_Filter(True, 0, 4, huge[0], out);
  s.FIR_Filter(True, 0, 2, plain[0], out);
  for (int i = 0; i < 8; ++i) s.FIR_Filter(False, 1e10, 4, plain[0], out);
  EXPECT_EQ(out, 0.0) << "the overflow was not trapped";
  // The design of 2 itself is unaffected by the taps beyond it.
  s.FIR_Filter(True, 0, 2, plain[0], out);
  for (int i = 0; i < 4; ++i) s.FIR_Filter(False, 3.0, 2, plain[0], out);
  EXPECT_EQ(out, 6.0);
}

}  // namespace
