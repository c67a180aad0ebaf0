// The orvalisx program's estimate of a long call: the n log n scaling of a timed sample, and how the sample is picked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "call_display.hpp"

namespace orvalisx::cli {
namespace {

TEST(CallEstimate, ScalesTheSampleTimeAsNLogN) {
  struct Case {
    double sample_seconds;
    std::uint64_t sample;
    std::uint64_t count;
    double seconds;
  };
  constexpr std::uint64_t kMega = std::uint64_t{1} << 20;
  for (const Case& c : {
           Case{1.0, kMega, kMega, 1.0},                      // the whole input timed
           Case{1.0, kMega, 2 * kMega, 2.0 * 21 / 20},        // twice as many: 2 (n) x 21/20 (log n)
           Case{0.5, 1024, kMega, 0.5 * 1024 * 20.0 / 10},    // 1024 times as many, log n twice as long
           Case{3.0, kMega, std::uint64_t{100} << 20, 3.0 * 100 * (20 + std::log2(100.0)) / 20},
           Case{2.0, 1, 1, 2.0},                              // a sample of one: no division by log 1 = 0
           Case{2.0, 1, 4, 2.0 * 4 * 2},                      // one counts as two, so as not to divide by zero
       }) {
    EXPECT_NEAR(scaled_estimate(c.sample_seconds, c.sample, c.count), c.seconds, 1e-12 * c.seconds)
        << c.sample << " -> " << c.count;
  }
}

TEST(CallEstimate, SamplesBlocksEvenlyAndInOrder) {
  std::vector<int> values(12);
  std::iota(values.begin(), values.end(), 0);
  struct Case {
    std::size_t width;
    std::size_t sample;
    std::vector<int> picked;
  };
  for (const Case& c : {
           Case{1, 12, values},                       // every number
           Case{1, 4, {0, 3, 6, 9}},                  // every third
           Case{1, 5, {0, 2, 4, 7, 9}},               // spread where 12 does not divide evenly
           Case{1, 1, {0}},
           Case{3, 2, {0, 1, 2, 6, 7, 8}},            // rows of three: rows 0 and 2 of 4, whole
           Case{4, 3, values},                        // every row of four
           Case{2, 3, {0, 1, 4, 5, 8, 9}},            // rows 0, 2 and 4 of 6
       }) {
    EXPECT_EQ(evenly_spaced(values, c.width, c.sample), c.picked) << c.width << " x " << c.sample;
  }
}

}  // namespace
}  // namespace orvalisx::cli
