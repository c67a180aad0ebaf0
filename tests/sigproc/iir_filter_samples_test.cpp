// iir_filter_samples: a run of IIR_Filter over many samples gives, bit for bit, the member called sample by
// sample.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "orvalisx/sigprocx_extras.hpp"
#include "sigproc/sigproc_test_support.hpp"

namespace {

using namespace orvalisx;
using namespace sigproc_test;

struct Outcome {
  Long status = 0;
  std::vector<double> low, high;
  double next_low = 0.0, next_high = 0.0;  // one more step after the run: the history it left
};

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), identical);
}

/// The outcome on a new filter: of the member called sample by sample, stopping
/// at the first error (as the run promises), or of the run.
Outcome filtered(bool by_member, Boolean init, const std::vector<double>& x, double cutoff, double rate) {
  Host host;
  NewSigProcX filter(host);
  Outcome out;
  out.low.assign(x.size(), -7.0);
  out.high.assign(x.size(), -7.0);
  if (by_member) {
    for (std::size_t i = 0; i < x.size() && out.status == 0; ++i)
      out.status = filter.IIR_Filter(i == 0 ? init : False, x[i], cutoff, rate, out.low[i], out.high[i]);
  } else {
    out.status = iir_filter_samples(filter, init, x, cutoff, rate, out.low, out.high);
  }
  filter.IIR_Filter(False, 0.25, cutoff, rate, out.next_low, out.next_high);
  return out;
}

std::vector<double> noise(std::size_t n, unsigned seed, double scale) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> d(0.0, scale);
  std::vector<double> v(n);
  for (double& e : v) e = d(rng);
  return v;
}

TEST(IirFilterSamples, GivesTheMembersResultsStatusAndHistoryBitForBit) {
  struct Case {
    const char* what;
    Boolean init;
    std::vector<double> x;
    double cutoff, rate;
    Long status;  // the member's, which the run must give
  };
  std::vector<double> spiky = noise(3000, 2, 1.0);
  spiky[10] = 1e300;  // beyond the bound: the member's checked way for a while
  spiky[11] = -1e280;
  spiky[2000] = kInf;  // its high-pass is inf - inf: error 6
  std::vector<double> overflowing = noise(50, 3, 1.0);
  overflowing[20] = 1.7e308;
  overflowing[21] = 1.7e308;  // x(n-1) + x(n) overflows: error 6 at sample 21
  std::vector<double> infinite = noise(60, 10, 1.0);
  infinite[30] = kInf;  // after bounded samples: its high-pass is inf - inf, error 6
  std::vector<double> with_nan = noise(40, 4, 1.0);
  with_nan[7] = kNaN;
  const Case cases[] = {
      {"a design, then steps", True, noise(5000, 1, 3.0), 5.0, 100.0, 0},
      {"steps of a new instance (zero coefficients)", False, noise(100, 5, 1.0), 5.0, 100.0, 0},
      {"init 1 steps", 1, noise(100, 6, 1.0), 5.0, 100.0, 0},
      {"values beyond the bound, then an infinity (inf - inf)", True, spiky, 2.0, 50.0, err::overflow},
      {"an overflow part way", True, overflowing, 1.0, 10.0, err::overflow},
      {"a NaN sample", True, with_nan, 1.0, 10.0, 0},
      {"an infinite sample after bounded ones", True, infinite, 1.0, 10.0, err::overflow},
      {"a design that divides by zero", True, noise(10, 7, 1.0), 1.0, 0.0, err::division_by_zero},
      {"an unstable pole", True, noise(3000, 8, 1.0), 40.0, 50.0, err::overflow},
      {"no samples", True, {}, 5.0, 100.0, 0},
      {"one sample", True, {2.5}, 5.0, 100.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome expected = filtered(true, c.init, c.x, c.cutoff, c.rate);
    EXPECT_EQ(expected.status, c.status);
    const Outcome got = filtered(false, c.init, c.x, c.cutoff, c.rate);
    EXPECT_EQ(got.status, expected.status);
    EXPECT_TRUE(same_bits(got.low, expected.low));
    EXPECT_TRUE(same_bits(got.high, expected.high));
    EXPECT_TRUE(same_bits({got.next_low, got.next_high}, {expected.next_low, expected.next_high}));
  }
}

TEST(IirFilterSamples, OutputsThatShareMemoryReadTheirStoresBackAsTheMemberDoes) {
  const std::vector<double> x = noise(200, 9, 1.0);
  Host host;
  NewSigProcX by_member(host), by_run(host);
  std::vector<double> expected(x.size()), got(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    by_member.IIR_Filter(i == 0 ? True : False, x[i], 5.0, 100.0, expected[i], expected[i]);
  EXPECT_EQ(iir_filter_samples(by_run, True, x, 5.0, 100.0, got, got), 0);
  EXPECT_TRUE(same_bits(got, expected));
}

TEST(IirFilterSamples, ShortOutputsRaiseNineAndTouchNothing) {
  Host host;
  NewSigProcX filter(host);
  const std::vector<double> x(4, 1.0);
  std::vector<double> low(4, -1.0), high(3, -1.0);
  EXPECT_EQ(error_number([&] { iir_filter_samples(filter, True, x, 1.0, 10.0, low, high); }), err::subscript);
  EXPECT_EQ(low, std::vector<double>(4, -1.0));
  // Nothing designed either: a step still has the zero coefficients of a new instance.
  double l = 0, h = 0;
  filter.IIR_Filter(False, 3.0, 1.0, 10.0, l, h);
  EXPECT_EQ(l, 0.0);
  EXPECT_EQ(h, 3.0);
}

}  // namespace
