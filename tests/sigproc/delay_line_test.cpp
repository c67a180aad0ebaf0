// FIR_Filter's delay line against the ring sum by the definition, to the bit, for every accepted length.
#include "sigproc/delay_line.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "sigproc/sigproc_test_support.hpp"

namespace {

using orvalisx::Double;
using orvalisx::Long;
using orvalisx::detail::sigproc::DelayLine;

/// The definition's sum over the first 2n slots of ring, n the number of taps.
Double ring_sum(const std::vector<Double>& ring, const std::vector<Double>& taps, Long oldest) {
  return sigproc_test::ring_tap_sum(ring.data(), taps.data(), static_cast<Long>(taps.size()), oldest);
}

bool same_bits(Double a, Double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

/// Values of every scale and sign, signed zeros among them, so that a sum
/// taken in another order would differ in its last bits.
Double draw(std::mt19937_64& rng) {
  switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
    case 0:
      return -0.0;
    case 1:
      return 0.0;
    case 2:
      return std::ldexp(std::uniform_real_distribution<Double>(-1, 1)(rng),
                        std::uniform_int_distribution<int>(-60, 60)(rng));
    default:
      return std::uniform_real_distribution<Double>(-1, 1)(rng);
  }
}

TEST(DelayLine, SumsAsTheRingForEveryAcceptedLengthAndEveryOldestSlot) {
  std::mt19937_64 rng(2026);
  for (Long n = 1; n <= DelayLine::kLongest; n *= 2) {
    std::vector<Double> taps(static_cast<std::size_t>(n)), ring(static_cast<std::size_t>(2 * n), 0.0);
    for (Double& t : taps) t = draw(rng);
    auto line = std::make_unique<DelayLine>();
    line->serve(n);
    // Several times round the ring, so that every slot is written and read
    // from every oldest position.
    Long position = 0;
    for (Long step = 0; step < 5 * 2 * n + 3; ++step) {
      const Double x = draw(rng);
      ring[std::size_t(position)] = x;
      ASSERT_TRUE(line->follow(ring.data(), n, position, x));
      position = position + 1 > 2 * n - 1 ? 0 : position + 1;
      const Double want = ring_sum(ring, taps, position), got = line->tap_sum(taps.data(), position);
      ASSERT_TRUE(same_bits(got, want))
          << "n " << n << ", step " << step << ": " << got << " against " << want;
    }
  }
}

TEST(DelayLine, CopiesTheRingInAgainAfterStepsOfAnotherLength) {
  std::mt19937_64 rng(7);
  const Long n = 8;
  std::vector<Double> taps(n), ring(513, 0.0);
  for (Double& t : taps) t = draw(rng);
  DelayLine line;
  line.serve(n);
  Long position = 0;
  for (int round = 0; round < 40; ++round) {
    // A few steps of another length change ring slots the line does not see.
    const Long other = round % 3 == 0 ? 2 : n;
    for (int step = 0; step < 5; ++step) {
      const Double x = draw(rng);
      ring[std::size_t(position)] = x;
      EXPECT_EQ(line.follow(ring.data(), other, position, x), other == n);
      position = position + 1 > 2 * other - 1 ? 0 : position + 1;
      if (other == n) {
        ASSERT_TRUE(same_bits(line.tap_sum(taps.data(), position), ring_sum(ring, taps, position)))
            << "round " << round << ", step " << step;
      }
    }
  }
  // A line that serves no design follows nothing.
  DelayLine unused;
  EXPECT_FALSE(unused.follow(ring.data(), 0, 0, 1.0));
}

}  // namespace
