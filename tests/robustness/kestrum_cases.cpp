// Every member that uses Kestrum, with the library missing or lacking its functions: run once per fake by
// CTest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orvalisx/orvalisx.hpp"
#include "robustness/guarded.hpp"
#include "support/error_number.hpp"

namespace {

using namespace orvalisx;
using orvalisx::testing::error_number;
using robustness::Guarded;

/// The error every Kestrum call must raise here: ORVALISX_KESTRUM_EXPECTED, set by CTest.
Long expected_error() {
  const char* expected = std::getenv("ORVALISX_KESTRUM_EXPECTED");
  return expected == nullptr ? -1 : std::atoi(expected);
}

class KestrumUnavailable : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(expected_error(), -1) << "run through ctest"; }
};

// Each member twice: a failed load is tried again, and fails again the same way.
TEST_F(KestrumUnavailable, TransformsRaiseWithTheArraysUnchanged) {
  FFTX fft;
  fft.InitNew();
  for (int attempt = 0; attempt < 2; ++attempt) {
    Guarded<Double> data(8, 1.0), re(4, 1.0), im(4, 2.0);
    const auto db = data.bytes(), rb = re.bytes(), ib = im.bytes();
    EXPECT_EQ(error_number([&] { fft.FFT(data.first(), 4); }), expected_error());
    EXPECT_EQ(error_number([&] { fft.IFFT(data.first(), 4); }), expected_error());
    EXPECT_EQ(error_number([&] { fft.CFFT(re.first(), im.first(), 4); }), expected_error());
    EXPECT_EQ(error_number([&] { fft.ICFFT(re.first(), im.first(), 4); }), expected_error());
    EXPECT_EQ(data.bytes(), db);
    EXPECT_EQ(re.bytes(), rb);
    EXPECT_EQ(im.bytes(), ib);
    for (auto* g : {&data, &re, &im}) EXPECT_TRUE(g->guards_intact());
  }
}

TEST_F(KestrumUnavailable, FirDesignGivesOutputZero) {
  SigProcX sig;
  sig.InitNew();
  Guarded<Double> weights(4, 1.0), out(1, 5.0);
  Variant result = sig.FIR_Filter(True, 1.0, 4, weights.first(), out.first());
  EXPECT_EQ(result.to_integer(), 0);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_TRUE(weights.guards_intact());
  EXPECT_TRUE(out.guards_intact());
}

// A design that fails part way leaves taps no design bounded and a weight sum
// of 0: every step is judged, so its division by zero is the trapped error.
TEST_F(KestrumUnavailable, FirStepsAfterAFailedDesignGiveOutputZero) {
  SigProcX sig;
  sig.InitNew();
  Guarded<Double> weights(4, 1.0), out(1, 5.0);
  sig.FIR_Filter(True, 1.0, 4, weights.first(), out.first());
  for (int step = 0; step < 12; ++step) {
    out[0] = 5.0;
    EXPECT_EQ(sig.FIR_Filter(False, 1.0, 4, weights.first(), out.first()).to_integer(), 0);
    EXPECT_EQ(out[0], 0.0) << "step " << step;
  }
}

TEST_F(KestrumUnavailable, KalmanRaisesWithTheStateUnchanged) {
  KalmanFtX kalman;
  Guarded<Double> z(2, 1.0), r(6, 1.0), x(2, 1.0), p(6, 1.0), h(6, 1.0), q(6, 0.0), phi(6, 1.0);
  const auto xb = x.bytes(), pb = p.bytes();
  EXPECT_EQ(error_number([&] {
              kalman.Kalman(z.first(), r.first(), x.first(), p.first(), h.first(), q.first(), phi.first(), 2,
                            1);
            }),
            expected_error());
  EXPECT_EQ(x.bytes(), xb);
  EXPECT_EQ(p.bytes(), pb);
  for (auto* g : {&z, &r, &x, &p, &h, &q, &phi}) EXPECT_TRUE(g->guards_intact());
}

TEST_F(KestrumUnavailable, FitDataGivesMinusOneWithTheResultsUntouched) {
  LeastSqX fit;
  fit.InitNew();
  Guarded<Double> x{1, 2, 3}, y{1, 2, 3}, sig{1, 1, 1}, co(2, 0.5), sd(2, -5.0);
  const auto cb = co.bytes(), sb = sd.bytes();
  Double chi = -5.0;
  EXPECT_EQ(fit.FitData(3, 2, x.first(), y.first(), sig.first(), UserFunc{}, co.first(), sd.first(), chi),
            -1);
  EXPECT_EQ(co.bytes(), cb);
  EXPECT_EQ(sd.bytes(), sb);
  EXPECT_EQ(chi, -5.0);
  for (auto* g : {&x, &y, &sig, &co, &sd}) EXPECT_TRUE(g->guards_intact());
}

TEST_F(KestrumUnavailable, SearchesRaiseWithTheResultsUnwritten) {
  RootX root;
  root.InitNew();
  UserFunc f = [&root] { root.yy(root.xx()); };
  Double xf = 7.0, yf = 7.0;
  EXPECT_EQ(error_number([&] { root.rootfind(-1, 1, 1e-9, xf, yf, f); }), expected_error());
  EXPECT_EQ(error_number([&] { root.minmaxfind(-1, 1, 1e-9, xf, yf, f); }), expected_error());
  EXPECT_EQ(xf, 7.0);
  EXPECT_EQ(yf, 7.0);
}

}  // namespace
