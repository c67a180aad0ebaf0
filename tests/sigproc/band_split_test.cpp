// SigProcX.Data: the thread's three-band split, its restart flag and its raised errors.
#include <thread>

#include "orvalisx/sigprocx_extras.hpp"
#include "sigproc/sigproc_test_support.hpp"

namespace {

using namespace orvalisx;
using namespace sigproc_test;

struct Bands {
  double low, mid, high;
};

Bands data(SigProcX& s, double x) {
  Bands b{-1, -1, -1};
  EXPECT_EQ(s.Data(x, b.low, b.mid, b.high), 0);
  return b;
}

TEST(BandSplit, NewInstanceRestartsTheSplit) {
  Host host;
  NewSigProcX s(host);
  const Bands b = data(s, 7.5);
  EXPECT_EQ(b.low, 0.0);
  EXPECT_EQ(b.mid, 7.5);
  EXPECT_EQ(b.high, 0.0);
}

TEST(BandSplit, ZeroLengthsFollowTheInput) {
  Host host;
  NewSigProcX s(host);
  data(s, 1.0);
  for (double x : {3.0, -2.0, 1e-300, 8.25}) {
    const Bands b = data(s, x);
    EXPECT_EQ(b.low, x);
    EXPECT_EQ(b.mid, 0.0);
    EXPECT_EQ(b.high, 0.0);
  }
}

TEST(BandSplit, SmoothersFollowTheirLengthsAndTheBandsAddUp) {
  Host host;
  NewSigProcX s(host);
  s.Low_pass_kernal(9);
  s.High_pass_kernal(2);
  double low = 0, high = 4.0;
  data(s, 4.0);
  for (double x : {5.0, 3.0, 10.0, -1.0, 2.0, 2.0}) {
    low = (9 * low + x) / 10;
    high = (2 * high + x) / 3;
    const Bands b = data(s, x);
    EXPECT_EQ(b.low, low);
    EXPECT_EQ(b.high, x - high);
    EXPECT_EQ(b.mid, high - low);
    EXPECT_NEAR(b.low + b.mid + b.high, x, 1e-12);
  }
}

TEST(BandSplit, InitFilterRestartsWhateverItIsSetTo) {
  for (Boolean value : {False, True, Boolean{5}}) {
    Host host;
    NewSigProcX s(host);
    s.Low_pass_kernal(3);
    data(s, 1.0);
    data(s, 2.0);
    s.Init_Filter(value);
    const Bands b = data(s, 6.0);
    EXPECT_EQ(b.low, 0.0) << value;
    EXPECT_EQ(b.mid, 6.0) << value;
  }
}

TEST(BandSplit, LoadingDoesNotRestartAndTheSplitIsSharedOnAThread) {
  Host host;
  NewSigProcX first(host);
  data(first, 10.0);  // restart: L 0, H 10
  SigProcX loaded(host.container);
  loaded.ReadProperties();
  // The levels carried over from first's call: both lengths 0 on loaded.
  const Bands b = data(loaded, 4.0);
  EXPECT_EQ(b.low, 4.0);
  EXPECT_EQ(b.mid, 0.0);

  // Another thread has its own split: its first call is no restart and starts from zero levels.
  Bands other{};
  std::thread([&] {
    StandaloneContainer container;
    SigProcX s(container);
    s.ReadProperties();
    s.Low_pass_kernal(1);
    s.Data(6.0, other.low, other.mid, other.high);
  }).join();
  EXPECT_EQ(other.low, 3.0);
  EXPECT_EQ(other.mid, 3.0);
  EXPECT_EQ(other.high, 0.0);
  // This thread's levels are untouched by the other thread.
  EXPECT_EQ(data(loaded, 4.0).low, 4.0);
}

TEST(BandSplit, ArithmeticFaultsReachTheCaller) {
  Host host;
  NewSigProcX s(host);
  data(s, 1.0);
  s.Low_pass_kernal(-1);
  double low = -3, mid = -3, high = -3;
  EXPECT_EQ(error_number([&] { s.Data(2.0, low, mid, high); }), 11);
  EXPECT_EQ(low, -3.0);
  EXPECT_EQ(mid, -3.0);
  EXPECT_EQ(high, -3.0);
  // 0 / 0 with a zero sample and level is an invalid operation.
  s.Init_Filter(False);
  data(s, 0.0);
  EXPECT_EQ(error_number([&] { s.Data(0.0, low, mid, high); }), 6);
}

// A split of one's own takes the thread's place for its scope: a new one
// restarts at its first Data; afterwards the thread's levels and restart
// flag are back, and the own split holds where Data left it, restart done.
TEST(BandSplit, OwnSplitTakesTheThreadsPlaceForItsScope) {
  Host host;
  NewSigProcX s(host);
  s.Low_pass_kernal(1);
  s.High_pass_kernal(1);
  data(s, 10.0);  // the thread's split restarts: L 0, H 10
  BandSplit own;
  {
    OwnBandSplit scope(own);
    const Bands b = data(s, 4.0);  // restarts: L 0, H 4
    EXPECT_EQ(b.low, 0.0);
    EXPECT_EQ(b.mid, 4.0);
    EXPECT_EQ(b.high, 0.0);
  }
  EXPECT_EQ(own.low, 0.0);
  EXPECT_EQ(own.high, 4.0);
  EXPECT_EQ(own.restart, False);
  // The thread's split goes on from L 0, H 10 with no restart: L 3, H 8.
  const Bands b = data(s, 6.0);
  EXPECT_EQ(b.low, 3.0);
  EXPECT_EQ(b.mid, 5.0);
  EXPECT_EQ(b.high, -2.0);
}

}  // namespace
