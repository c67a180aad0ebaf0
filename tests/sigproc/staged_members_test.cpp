// The per-sample members against store-by-store references, under injected faults, host flags and rounding
// modes.
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "sigproc/sigproc_test_support.hpp"

namespace {

using namespace orvalisx;
using namespace sigproc_test;

constexpr int kChecked = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

/// The flag test after each stored result, done by the book: the value is
/// forced to memory first, then the flags are read, and raised faults stop
/// the reference with the number the definition gives.
struct Fault {
  Long number;
};
double stored(double value) {
  volatile double in_memory = value;
  const int raised = std::fetestexcept(kChecked);
  if (raised & FE_DIVBYZERO) throw Fault{err::division_by_zero};
  if (raised) throw Fault{err::overflow};
  return in_memory;
}

/// Runs a reference step with the flags clear and gives the error number.
template <class F>
Long run_reference(F&& step) {
  std::feclearexcept(FE_ALL_EXCEPT);
  try {
    step();
  } catch (const Fault& fault) {
    std::feclearexcept(FE_ALL_EXCEPT);
    return fault.number;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  return 0;
}

struct IirReference {
  double gain = 0, pole = 0, angle = 0, previous_input = 0, previous_lowpass = 0;
  Long call(Boolean init, double x, double fc, double fs, double& low, double& high) {
    return run_reference([&] {
      if (init == True) {
        angle = stored(((3.14152927 + 3.14152927) * fc) / fs);
        pole = stored(std::cos(angle) / (std::sin(angle) + 1.0));
        gain = stored((1.0 - pole) / 2.0);
        low = x;
        high = x;
      } else {
        low = stored(previous_lowpass * pole + (previous_input + x) * gain);
        high = stored(x - low);
      }
      previous_lowpass = low;
      previous_input = x;
    });
  }
};

struct BandSplitReference {
  double low = 0, high = 0;
  bool restart = true;  // a new SigProcX restarts the split
  Long call(double kl, double kh, double x, double& lowpass, double& midpass, double& highpass) {
    return run_reference([&] {
      if (restart) {
        low = 0;
        high = x;
        restart = false;
      } else {
        low = stored((kl * low + x) / (kl + 1.0));
        high = stored((kh * high + x) / (kh + 1.0));
      }
      lowpass = low;
      highpass = stored(x - high);
      midpass = stored(high - low);
    });
  }
};

struct TrackerReference {
  double estimate = 0, rate = 0, previous = 0, measured = 0;
  Long call(double a, double b, double x, double& alpha, double& beta) {
    return run_reference([&] {
      measured = stored(x - previous);
      previous = x;
      estimate = stored((rate + estimate) * (1.0 - a) + a * x);
      rate = stored(rate * (1.0 - b) + b * measured);
      alpha = estimate;
      beta = rate;
    });
  }
};

/// The FIR step over n taps, by the definition. The designs used are those
/// whose taps are exact: the inverse transform of two weights is their sum
/// and difference, halved; that of (c, 0, ..., 0) is c / n at every tap.
struct FirReference {
  std::vector<double> kernel, ring;
  double weight_sum = 0;
  Long position = 0;
  bool full = false;
  void design(std::vector<double> taps) {
    kernel = std::move(taps);
    ring.assign(2 * kernel.size(), 0.0);
    weight_sum = 0.0;
    for (double k : kernel) weight_sum += k;
  }
  void call(double x, double& out) {
    out = 0.0;
    const Long n = static_cast<Long>(kernel.size()), size = 2 * n;
    run_reference([&] {
      ring[std::size_t(position)] = x;
      if (++position > size - 1) {
        full = true;
        position = 0;
      }
      if (!full) return;
      out = stored(ring_tap_sum(ring.data(), kernel.data(), n, position) / weight_sum);
    });
  }
};

/// Values that fault, pass through or are plain, drawn at random.
struct Draw {
  std::mt19937_64 rng{20261224};
  double value() {
    // Around the bound under which the members skip every test (2^250), far
    // beyond it, subnormal, and non-finite.
    static const double pool[] = {0.0,
                                  -0.0,
                                  1.0,
                                  -2.5,
                                  0x1.fffffp249,
                                  -0x1p250,
                                  0x1p-249,
                                  1e-310,
                                  1e-300,
                                  1e300,
                                  -1e308,
                                  1e308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    if (std::uniform_int_distribution<int>(0, 3)(rng) != 0)
      return std::normal_distribution<double>(0, 10)(rng);
    return pool[std::uniform_int_distribution<std::size_t>(0, std::size(pool) - 1)(rng)];
  }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
};

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

/// The host state a call is made under: pending flags and a rounding mode.
struct HostState {
  int flags;
  int rounding;
};
const HostState kHostStates[] = {
    {0, FE_TONEAREST},
    {FE_INEXACT, FE_TONEAREST},
    {FE_INEXACT | FE_UNDERFLOW, FE_TONEAREST},
    {FE_INVALID, FE_TONEAREST},
    {FE_DIVBYZERO | FE_OVERFLOW | FE_INEXACT, FE_TONEAREST},
    {FE_INEXACT, FE_TOWARDZERO},  // overflow rounds to the largest finite value
    {0, FE_UPWARD},
    {FE_OVERFLOW, FE_DOWNWARD},
};

/// Calls member under host, then checks that the host's checked flags are
/// exactly as they were and that its other flags were not taken away.
template <class F>
void under_host(const HostState& host, F&& member) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(host.rounding);
  std::feraiseexcept(host.flags);
  member();
  const int after = std::fetestexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(after & kChecked, host.flags & kChecked) << "the checked flags did not come back exactly";
  EXPECT_EQ(after & host.flags, host.flags) << "a flag of the host was cleared";
}

/// Runs a reference call with the host's rounding mode.
template <class F>
auto with_rounding(const HostState& host, F&& reference) {
  std::fesetround(host.rounding);
  auto result = reference();
  std::fesetround(FE_TONEAREST);
  return result;
}

constexpr int kCalls = 3000;

/// kCalls calls of a member on a new SigProcX beside its Reference, under
/// each host state: call(host, s, ref, draw) draws the inputs, makes both
/// calls and checks them. Each host state starts from a fresh copy of call,
/// so that the outputs it captures start over too.
template <class Reference, class Call>
void for_each_drawn_call(const Call& call) {
  for (const HostState& host : kHostStates) {
    SCOPED_TRACE(::testing::Message() << "host flags " << host.flags << ", rounding " << host.rounding);
    Host container;
    NewSigProcX s(container);
    Reference ref;
    Draw draw;
    Call fresh = call;
    for (int n = 0; n < kCalls; ++n) {
      SCOPED_TRACE(::testing::Message() << "call " << n);
      fresh(host, s, ref, draw);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(StagedMembers, IirFilterStoresAndFailsExactlyAsResultByResult) {
  for_each_drawn_call<IirReference>([low = 7.0, high = 7.0, ref_low = 7.0, ref_high = 7.0](
                                        const HostState& host, NewSigProcX& s, IirReference& ref,
                                        Draw& draw) mutable {
    const Boolean init = draw.pick(8) == 0 ? True : (draw.pick(2) ? False : Boolean{1});
    const double x = draw.value(), fc = draw.value(), fs = draw.value();
    // Now and then the outputs are one variable, which the step reads back.
    const bool shared = draw.pick(10) == 0;
    Long got = -1;
    under_host(host, [&] { got = s.IIR_Filter(init, x, fc, fs, low, shared ? low : high); });
    const Long want =
        with_rounding(host, [&] { return ref.call(init, x, fc, fs, ref_low, shared ? ref_low : ref_high); });
    ASSERT_EQ(got, want);
    ASSERT_TRUE(same_bits(low, ref_low) && same_bits(high, ref_high))
        << low << " " << ref_low << " " << high << " " << ref_high;
  });
}

TEST(StagedMembers, DataStoresAndFailsExactlyAsResultByResult) {
  static constexpr Long kLengths[] = {0, 1, 3, 20, -1, -2, 2147483647, -2147483647 - 1};
  for_each_drawn_call<BandSplitReference>(
      [out = std::array<double, 3>{7, 7, 7}, want = std::array<double, 3>{7, 7, 7}](
          const HostState& host, NewSigProcX& s, BandSplitReference& ref, Draw& draw) mutable {
        if (draw.pick(50) == 0) {
          s.Init_Filter(False);
          ref.restart = true;
        }
        const Long kl = kLengths[draw.pick(8)], kh = kLengths[draw.pick(8)];
        s.Low_pass_kernal(kl);
        s.High_pass_kernal(kh);
        const double x = draw.value();
        Long got = 0;
        under_host(host, [&] { got = error_number([&] { s.Data(x, out[0], out[1], out[2]); }); });
        const Long expected =
            with_rounding(host, [&] { return ref.call(kl, kh, x, want[0], want[1], want[2]); });
        ASSERT_EQ(got, expected);
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(same_bits(out[k], want[k])) << "output " << k;
      });
}

TEST(StagedMembers, AlphaBetaStoresAndFailsExactlyAsResultByResult) {
  for_each_drawn_call<TrackerReference>([alpha = 7.0, beta = 7.0, ref_alpha = 7.0, ref_beta = 7.0](
                                            const HostState& host, NewSigProcX& s, TrackerReference& ref,
                                            Draw& draw) mutable {
    if (draw.pick(20) == 0) {
      // Gains that fault: huge, or inf (inf * 0 is invalid).
      s.Alpha_Gain(draw.value());
      s.Beta_Gain(draw.value());
    } else if (draw.pick(20) == 0) {
      s.Alpha_Gain(0.4);
      s.Beta_Gain(0.05);
    }
    const double x = draw.value();
    Long got = 0;
    under_host(host, [&] { got = error_number([&] { s.alpha_beta(x, alpha, beta); }); });
    const Long want =
        with_rounding(host, [&] { return ref.call(s.Alpha_Gain(), s.Beta_Gain(), x, ref_alpha, ref_beta); });
    ASSERT_EQ(got, want);
    ASSERT_TRUE(same_bits(alpha, ref_alpha) && same_bits(beta, ref_beta));
  });
}

TEST(StagedMembers, FirStepStoresAndFailsExactlyAsResultByResult) {
  struct Design {
    std::vector<double> weights, taps;
  } designs[] = {
      {{1, 0.5}, {0.75, 0.25}},
      {{1, -1}, {0, 1}},
      {{0, 0}, {0, 0}},
      {{3, 3}, {3, 0}},
      {{1e300, 1e300}, {1e300, 0}},
      {{0x1p-249, 0}, {0x1p-250, 0x1p-250}},
      {{1e-200, 1e-200}, {1e-200, 0}},
      {{0x1p249, 0x1p249}, {0x1p249, 0}},
      {{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<double>(16, 1.0)},
      {[] {
         std::vector<double> w(64, 0.0);
         w[0] = 3;
         return w;
       }(),
       std::vector<double>(64, 3.0 / 64)},
  };
  for (const HostState& host : kHostStates)
    for (const Design& d : designs) {
      Host container;
      NewSigProcX s(container);
      const Long n = static_cast<Long>(d.weights.size());
      double out = 7;
      s.FIR_Filter(True, 0, n, d.weights[0], out);
      FirReference ref;
      ref.design(d.taps);
      Draw draw;
      for (int call = 0; call < 600; ++call) {
        const double x = draw.value();
        double want = 7;
        under_host(host, [&] { s.FIR_Filter(False, x, n, d.weights[0], out); });
        with_rounding(host, [&] {
          ref.call(x, want);
          return 0;
        });
        ASSERT_TRUE(same_bits(out, want))
            << n << " taps " << d.taps[0] << ", call " << call << ": " << out << " against " << want;
      }
    }
}

/// One alpha_beta call: the gains, then the measurement.
struct TrackerCall {
  double alpha_gain, beta_gain, x;
};

// The unchecked way runs only where every operand of the step lies within
// the bound that makes a fault impossible. Each row ends in a call that
// faults with exactly one operand beyond that bound (the calls before it put
// that operand in the tracker's state, and succeed): a test that forgot the
// operand, or a bound too loose, would skip the check and drop the error.
TEST(StagedMembers, AlphaBetaFaultsWithOneOperandPastTheBoundAreRaised) {
  const struct {
    const char* operand;
    std::vector<TrackerCall> calls;
  } rows[] = {
      {"x", {{0.5, 2, 1.5e308}}},
      {"alpha", {{1e308, 0, 10}}},
      {"beta", {{0, 1e308, 10}}},
      {"estimate", {{1, 0, 1e308}, {0, 0, 0}, {-1, 0, 0}}},
      {"rate", {{0, 1, 1e308}, {1, 0, 0}, {0.5, -1, 0}}},
      {"previous measurement", {{0, 0, 1e308}, {0, 2, 0}}},
      // Every operand below 2^600, but a product of two of them past 2^1024.
      {"alpha and x at 2^520", {{0x1p520, 0, 0x1p520}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operand);
    Host container;
    NewSigProcX s(container);
    double alpha = 7, beta = 7;
    for (std::size_t k = 0; k < row.calls.size(); ++k) {
      const TrackerCall& call = row.calls[k];
      s.Alpha_Gain(call.alpha_gain);
      s.Beta_Gain(call.beta_gain);
      const Long expected = k + 1 == row.calls.size() ? err::overflow : 0;
      ASSERT_EQ(error_number([&] { s.alpha_beta(call.x, alpha, beta); }), expected) << "call " << k;
    }
  }
}

// The same for a FIR step's ring: a sample past the bound that an earlier,
// longer design left beyond the 2n slots a new design clears, read by a
// step longer than that design.
TEST(StagedMembers, FirSampleLeftPastTheBoundInTheRingIsJudged) {
  Host container;
  NewSigProcX s(container);
  // 16 weights whose taps are all +-2 (the Nyquist weight alone).
  std::vector<double> long_weights(16, 0.0);
  long_weights[8] = 32;
  double out = 7;
  s.FIR_Filter(True, 0, 16, long_weights[0], out);
  for (int step = 0; step < 10; ++step) s.FIR_Filter(False, 1.0, 16, long_weights[0], out);
  s.FIR_Filter(False, 1e308, 16, long_weights[0], out);  // into ring slot 10
  const double short_weights[2] = {1, 1};
  s.FIR_Filter(True, 0, 2, short_weights[0], out);
  for (int step = 0; step < 4; ++step) s.FIR_Filter(False, 1.0, 2, short_weights[0], out);
  // 1e308 times a tap of 2 overflows: the trapped error gives output 0.
  out = 7;
  s.FIR_Filter(False, 1.0, 16, long_weights[0], out);
  EXPECT_EQ(out, 0.0);
}

// The same for IIR_Filter's input history: a design at the largest double
// whose angle is the double nearest pi/2 (a pole of 3e-17), then inputs that
// cancel the history: it stays at +-DBL_MAX while the low-pass level shrinks
// by the pole at each step, and no output overflows. With the host rounding
// upwards, the history plus a small input overflows: a bound that forgot the
// history would drop that error.
TEST(StagedMembers, IirFilterHistoryPastTheBoundIsJudged) {
  Host container;
  NewSigProcX s(container);
  const double max = std::numeric_limits<double>::max(), fc = 2.5000504400757926, fs = 10;
  double low = 7, high = 7;
  ASSERT_EQ(s.IIR_Filter(True, max, fc, fs, low, high), 0);
  Long cancelled = 0;
  for (int step = 1; step <= 16 && cancelled == 0; ++step)
    cancelled = s.IIR_Filter(False, step % 2 != 0 ? -max : max, fc, fs, low, high);
  ASSERT_EQ(cancelled, 0);
  ASSERT_LT(std::fabs(low), 0x1p250) << "the low-pass level is within the bound";
  std::fenv_t host;
  ASSERT_EQ(std::fegetenv(&host), 0);
  std::fesetround(FE_UPWARD);
  const Long last = s.IIR_Filter(False, 1.0, fc, fs, low, high);
  std::fesetenv(&host);
  EXPECT_EQ(last, err::overflow);
}

}  // namespace
