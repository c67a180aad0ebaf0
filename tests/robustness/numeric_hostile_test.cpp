// FFTX, KalmanFtX, LeastSqX and RootX under hostile counts and values, with guarded caller arrays.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kestrum.h"
#include "orvalisx/fftx.hpp"
#include "orvalisx/kalmanftx.hpp"
#include "orvalisx/leastsqx.hpp"
#include "orvalisx/rootx.hpp"
#include "robustness/guarded.hpp"
#include "support/error_number.hpp"

namespace {

using namespace orvalisx;
using orvalisx::testing::error_number;
using namespace robustness;

struct FftRow {
  const char* what;
  Long n;
  std::size_t held;  // elements of each caller array
  bool windowed;
  // FFT / IFFT on one interleaved array, CFFT / ICFFT on two arrays: error, else status.
  Long fft_error, fft_status, cfft_error, cfft_status;
};

TEST(FftHostile, Counts) {
  const std::vector<FftRow> rows = {
      {"negative", -1, 4, false, 0, KESTRUM_REALFT_NEGATIVE_COUNT, err::subscript, 0},
      {"most negative (its double overflows first)", robustness::kLongMin, 4, false, err::overflow, 0, err::overflow, 0},
      {"zero", 0, 4, false, 0, KESTRUM_OK, 0, KESTRUM_OK},
      {"doubled count past 32 bits", 1 << 30, 4, false, err::overflow, 0, err::overflow, 0},
      {"largest count", robustness::kLongMax, 4, false, err::overflow, 0, err::overflow, 0},
      {"one point windowed", 1, 4, true, err::overflow, 0, err::overflow, 0},
  };
  for (const FftRow& row : rows) {
    SCOPED_TRACE(row.what);
    FFTX fft;
    fft.InitNew();
    fft.Window_Welch(row.windowed ? True : False);
    for (bool inverse : {false, true}) {
      Guarded<Double> data(row.held, 1.0);
      const Recorded before{&data};
      Long status = 99;
      Long error = error_number([&] { status = inverse ? fft.IFFT(data.first(), row.n) : fft.FFT(data.first(), row.n); });
      const bool window_applies = row.windowed && !inverse;
      EXPECT_EQ(error, window_applies || row.fft_error != 0 ? (row.windowed && inverse ? 0 : row.fft_error) : 0) << inverse;
      if (error == 0 && !row.windowed) {
        EXPECT_EQ(status, row.fft_status);
      }
      EXPECT_TRUE(before.intact(error != 0));

      Guarded<Double> re(row.held, 1.0), im(row.held, 2.0);
      const Recorded parts{&re, &im};
      error = error_number([&] {
        status = inverse ? fft.ICFFT(re.first(), im.first(), row.n) : fft.CFFT(re.first(), im.first(), row.n);
      });
      if (!(row.windowed && inverse)) {
        EXPECT_EQ(error, row.cfft_error) << inverse;
      }
      if (error == 0 && !row.windowed) {
        EXPECT_EQ(status, row.cfft_status);
      }
      EXPECT_TRUE(parts.intact(error != 0));
    }
  }
}

// Non-finite points pass through the transform without an error; an
// infinite end point under the window is an overflow with the array unchanged.
TEST(FftHostile, NonFiniteValues) {
  FFTX fft;
  fft.InitNew();
  Guarded<Double> data{1.0, kNaN, kInf, 0.0, 3.0, 4.0, 5.0, 6.0};
  EXPECT_EQ(fft.FFT(data.first(), 4), 0);
  EXPECT_TRUE(data.guards_intact());
  fft.Window_Welch(True);
  Guarded<Double> ends{kInf, 0.0, 1.0, 1.0, 1.0, 1.0};
  const Recorded ends_before{&ends};
  EXPECT_EQ(error_number([&] { fft.FFT(ends.first(), 3); }), err::overflow);
  EXPECT_TRUE(ends_before.intact());
  Guarded<Double> re{kInf, 1.0, 1.0}, im(3, 0.0);
  const Recorded parts{&re, &im};
  EXPECT_EQ(error_number([&] { fft.CFFT(re.first(), im.first(), 3); }), err::overflow);
  EXPECT_TRUE(parts.intact());
}

struct KalmanRow {
  const char* what;
  Long ns, nm;
  Long error;
};

// Every failure leaves x and P unchanged and writes nothing else.
TEST(KalmanHostile, CountsAndValues) {
  const std::vector<KalmanRow> rows = {
      {"negative states", -1, 1, err::subscript},
      {"negative measurements", 2, -1, err::subscript},
      {"most negative", robustness::kLongMin, robustness::kLongMin, err::subscript},
      {"21 measurements", 1, 21, err::subscript},
      {"largest measurement count", 1, robustness::kLongMax, err::subscript},
      {"measurements beyond any allocation", 1, (1 << 28) + 1, err::subscript},
      {"states beyond any allocation", (1 << 28) + 1, 1, err::out_of_memory},
      {"largest state count", robustness::kLongMax, 1, err::out_of_memory},
      {"zero states and measurements", 0, 0, 0},
  };
  for (Boolean layout : {False, True}) {
    for (const KalmanRow& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.what << " layout " << layout);
      KalmanFtX kalman;
      kalman.is_c_code(layout);
      // Enough for the 21-measurement row, which reads Z, r and H before the inversion refuses it.
      Guarded<Double> z(22, 1.0), r(22 * 22, 1.0), x(4, 1.0), p(64, 1.0), h(22 * 22, 1.0), q(64, 1.0), phi(64, 1.0);
      const Recorded state{&x, &p};
      EXPECT_EQ(error_number([&] {
                  kalman.Kalman(z.first(), r.first(), x.first(), p.first(), h.first(), q.first(), phi.first(),
                                row.ns, row.nm);
                }),
                row.error);
      EXPECT_TRUE(state.intact());
      for (auto* g : {&z, &r, &h, &q, &phi}) EXPECT_TRUE(g->guards_intact());
    }
  }
  KalmanFtX().is_c_code(False);
}

TEST(KalmanHostile, FloatFaultsLeaveTheStateUnchanged) {
  struct Case {
    const char* what;
    Double r, p;
    Long error;
  } cases[] = {
      {"singular innovation", 0.0, 0.0, err::division_by_zero},
      {"overflowing covariance", 1.0, 1e300, err::overflow},
      {"infinite covariance: singular", 1.0, kInf, err::division_by_zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KalmanFtX kalman;
    kalman.is_c_code(True);
    Guarded<Double> z{1.0}, r{c.r}, x{0.5}, p{c.p}, h{1.0}, q{0.0}, phi{1e10};
    const Recorded state{&x, &p};
    EXPECT_EQ(error_number([&] {
                kalman.Kalman(z.first(), r.first(), x.first(), p.first(), h.first(), q.first(), phi.first(), 1, 1);
              }),
              c.error);
    EXPECT_TRUE(state.intact());
    kalman.is_c_code(False);
  }
}

struct FitRow {
  const char* what;
  Long numpoints, numco;
  std::vector<Double> x, y, sig;
  Long error, status;  // status when no error is raised
  bool results_written;
  std::vector<Double> start = {};  // starting coefficients; zeros when empty
};

// FitData: 9 for a negative count; -1 (results untouched) for trapped
// errors; the library's status otherwise.
TEST(LeastSqHostile, FitDataCountsAndValues) {
  const std::vector<Double> x{1, 2, 3, 4}, y{1, 3, 5, 7}, sig{1, 1, 1, 1};
  const std::vector<FitRow> rows = {
      {"negative points", -1, 2, x, y, sig, err::subscript, 0, false},
      {"negative coefficients", 4, -1, x, y, sig, err::subscript, 0, false},
      {"most negative", robustness::kLongMin, robustness::kLongMin, x, y, sig, err::subscript, 0, false},
      {"zero points", 0, 2, {}, {}, {}, 0, KESTRUM_LS_TOO_FEW_POINTS, true},
      {"zero coefficients", 4, 0, x, y, sig, 0, KESTRUM_OK, true},
      {"101 coefficients", 4, 101, x, y, sig, 0, -1, false},
      {"NaN abscissa", 4, 2, {1, kNaN, 3, 4}, y, sig, 0, KESTRUM_LS_BAD_ARGUMENT, true},
      {"infinite ordinate", 4, 2, x, {1, kInf, 5, 7}, sig, 0, KESTRUM_LS_BAD_ARGUMENT, true},
      {"NaN and negative sigmas count as 1", 4, 2, x, y, {kNaN, -1, 0, -kInf}, 0, KESTRUM_OK, true},
      {"a denormal sigma, its reciprocal infinite", 4, 2, x, y, {1, 5e-324, 1, 1}, 0, KESTRUM_LS_BAD_ARGUMENT,
       true},
      {"an infinite sigma", 4, 2, x, y, {1, kInf, 1, 1}, 0, KESTRUM_LS_BAD_ARGUMENT, true},
      {"abscissa whose powers overflow", 4, 3, {1, 2, 1e200, 4}, y, sig, 0, -1, false},
      {"a starting value that overflows", 4, 2, {0.25, 0.5, 1, 0.75}, y, sig, 0, -1, false, {1e308, 1e308}},
      {"NaN starting coefficient", 4, 2, x, y, sig, 0, KESTRUM_LS_NOT_FINITE, true, {0.0, kNaN}},
  };
  for (const FitRow& row : rows) {
    SCOPED_TRACE(row.what);
    LeastSqX fit;
    fit.InitNew();
    const std::size_t points = row.x.size(), coefs = row.numco > 0 ? static_cast<std::size_t>(row.numco) : 0;
    Guarded<Double> xd(points), yd(points), sd(points), co(coefs, 0.0), sd_out(coefs, -5.0), chi(1, -5.0);
    for (std::size_t i = 0; i < points; ++i) xd[i] = row.x[i], yd[i] = row.y[i], sd[i] = row.sig[i];
    for (std::size_t k = 0; k < row.start.size(); ++k) co[k] = row.start[k];
    const auto cob = co.bytes(), sdb = sd_out.bytes(), chib = chi.bytes(), xb = xd.bytes();
    Long status = 99;
    EXPECT_EQ(error_number([&] {
                status = fit.FitData(row.numpoints, row.numco, xd.first(), yd.first(), sd.first(), UserFunc{},
                                     co.first(), sd_out.first(), chi.first());
              }),
              row.error);
    if (row.error == 0) {
      EXPECT_EQ(status, row.status);
    }
    if (row.error == 0 && status < -1) {  // refused by the library: the start, no deviations, no chi-square
      for (std::size_t k = 0; k < coefs; ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(co[k]),
                  std::bit_cast<std::uint64_t>(row.start.empty() ? 0.0 : row.start[k]));
      for (std::size_t k = 0; k < coefs; ++k) EXPECT_EQ(sd_out[k], 0.0);
      EXPECT_TRUE(std::isnan(chi[0]));
    }
    if (!row.results_written) {
      EXPECT_EQ(co.bytes(), cob);
      EXPECT_EQ(sd_out.bytes(), sdb);
      if (status == -1 || row.error != 0) {
        EXPECT_EQ(chi.bytes(), chib);
      }
    }
    EXPECT_EQ(xd.bytes(), xb);
    for (auto* g : {&xd, &yd, &sd, &co, &sd_out, &chi}) EXPECT_TRUE(g->guards_intact());
  }
}

// A model that throws, or reports NaN or infinity: the fit ends with the
// documented status or error, results untouched.
TEST(LeastSqHostile, HostileModels) {
  LeastSqX fit;
  fit.InitNew();
  Guarded<Double> x{1, 2, 3}, y{1, 2, 3}, sig{1, 1, 1}, co(2, 0.0), sd(2, -5.0);
  Double chi = -5.0;
  UserFunc nan_model = [&fit] { fit.yy(kNaN); };
  EXPECT_EQ(fit.FitData(3, 2, x.first(), y.first(), sig.first(), nan_model, co.first(), sd.first(), chi),
            KESTRUM_LS_NOT_FINITE);
  co[0] = co[1] = 0.5;
  sd[0] = sd[1] = -5.0;
  const Recorded results{&co, &sd};
  UserFunc faulting_model = [] { raise_error(err::overflow); };
  EXPECT_EQ(fit.FitData(3, 2, x.first(), y.first(), sig.first(), faulting_model, co.first(), sd.first(), chi), -1);
  EXPECT_TRUE(results.intact());
  UserFunc throwing_model = [] { throw std::logic_error("host"); };
  EXPECT_THROW(fit.FitData(3, 2, x.first(), y.first(), sig.first(), throwing_model, co.first(), sd.first(), chi),
               std::logic_error);
  EXPECT_TRUE(results.intact());
  for (auto* g : {&x, &y, &sig}) EXPECT_TRUE(g->guards_intact());
  // getcoefficients: 6 for the largest Long, 9 outside -1..99.
  EXPECT_EQ(error_number([&] { fit.getcoefficients(robustness::kLongMax); }), err::overflow);
  for (Long i : {-2, 100, robustness::kLongMin}) EXPECT_EQ(error_number([&] { fit.getcoefficients(i); }), err::subscript);
}

// A model whose chi-square overflows at the start, and stays infinite: no
// step improves on it, so the start stays with status -5 and no deviations.
// (The fit once took a QR decomposition of an empty Jacobian here.)
TEST(LeastSqHostile, ModelWithInfiniteChiSquareKeepsItsStart) {
  LeastSqX fit;
  fit.InitNew();
  Guarded<Double> x{1, 2, 3}, y{1, 2, 3}, sig{1, 1, 1}, co{0.5, 0.25}, sd(2, -5.0);
  Double chi = -5.0;
  UserFunc huge = [&fit] {
    const Double a = fit.getcoefficients(0), b = fit.getcoefficients(1);
    fit.yy(1e200 * (1.0 + a * a) + std::exp(b * fit.xx()));
  };
  EXPECT_EQ(fit.FitData(3, 2, x.first(), y.first(), sig.first(), huge, co.first(), sd.first(), chi),
            KESTRUM_LS_NO_CONVERGENCE);
  EXPECT_EQ(co[0], 0.5);
  EXPECT_EQ(co[1], 0.25);
  EXPECT_EQ(sd[0], 0.0);
  EXPECT_EQ(sd[1], 0.0);
  EXPECT_EQ(chi, kInf);
  for (auto* g : {&x, &y, &sig, &co, &sd}) EXPECT_TRUE(g->guards_intact());
}

struct RootRow {
  const char* what;
  Double x1, x2, xacc;
  Long root_status, extremum_status;
};

// Bad arguments and hostile functions come back as c_rootfind's and
// c_minmaxfind's statuses; Xfinal and Yfinal always receive the cells.
TEST(RootHostile, ArgumentsAndFunctions) {
  const std::vector<RootRow> rows = {
      {"NaN end", kNaN, 1.0, 1e-9, KESTRUM_ROOTFIND_BAD_ARGUMENT, KESTRUM_MINMAXFIND_BAD_ARGUMENT},
      {"infinite end", -kInf, 1.0, 1e-9, KESTRUM_ROOTFIND_BAD_ARGUMENT, KESTRUM_MINMAXFIND_BAD_ARGUMENT},
      {"negative tolerance", -1.0, 2.0, -1.0, KESTRUM_ROOTFIND_BAD_ARGUMENT, KESTRUM_MINMAXFIND_BAD_ARGUMENT},
      {"NaN tolerance", -1.0, 2.0, kNaN, KESTRUM_ROOTFIND_BAD_ARGUMENT, KESTRUM_MINMAXFIND_BAD_ARGUMENT},
      // The midpoint 0 is the minimum, which xacc 0 asks for to the last subnormal.
      {"ends where f overflows to +inf", -1e308, 1e308, 0.0, KESTRUM_ROOTFIND_NOT_BRACKETED,
       KESTRUM_MINMAXFIND_MINIMUM},
  };
  for (const RootRow& row : rows) {
    SCOPED_TRACE(row.what);
    RootX root;
    root.InitNew();
    UserFunc square_minus_one = [&root] {
      const Double x = root.xx();
      root.yy(x * x - 1.0);
    };
    Double xf = 7.0, yf = 7.0;
    EXPECT_EQ(root.rootfind(row.x1, row.x2, row.xacc, xf, yf, square_minus_one), row.root_status);
    EXPECT_EQ(root.minmaxfind(row.x1, row.x2, row.xacc, xf, yf, square_minus_one), row.extremum_status);
  }
  RootX root;
  Double xf = 7.0, yf = 7.0;
  EXPECT_EQ(root.rootfind(-1, 2, 1e-9, xf, yf, UserFunc{}), KESTRUM_ROOTFIND_BAD_ARGUMENT);
  EXPECT_EQ(root.rootfind(-1, 2, 1e-9, xf, yf, [&root] { root.yy(kNaN); }), KESTRUM_ROOTFIND_NAN_VALUE);
  EXPECT_EQ(root.minmaxfind(-1, 2, 1e-9, xf, yf, [&root] { root.yy(kNaN); }), KESTRUM_MINMAXFIND_NAN_VALUE);
  xf = yf = 7.0;
  EXPECT_EQ(error_number([&] { root.rootfind(-1, 2, 1e-9, xf, yf, [] { raise_error(err::overflow); }); }),
            err::overflow);
  EXPECT_EQ(xf, 7.0);
  EXPECT_EQ(yf, 7.0);
}

struct RootFunctionRow {
  const char* what;
  Double (*f)(Double);
  Double x1, x2, xacc;
  Long status;
  Double x_low, x_high;  // where Xfinal must lie
};

// Poles, jumps, the widest ends and the loosest accuracies: a status that
// says what happened, and Xfinal where it happened.
TEST(RootHostile, PolesJumpsAndExtremeRanges) {
  constexpr Double kMax = std::numeric_limits<Double>::max();
  const std::vector<RootFunctionRow> rows = {
      {"pole 1/x", [](Double x) { return 1.0 / x; }, -1.0, 1.0, 1e-10, KESTRUM_ROOTFIND_NOT_A_ZERO, -2e-10, 2e-10},
      {"jump at 0.3", [](Double x) { return x < 0.3 ? -2.0 : 5.0; }, 0.0, 1.0, 1e-10, KESTRUM_ROOTFIND_NOT_A_ZERO,
       0.3 - 2e-10, 0.3 + 2e-10},
      {"ends at -DBL_MAX and DBL_MAX", [](Double x) { return x - 1.0; }, -kMax, kMax, 1e-10, KESTRUM_ROOTFIND_FOUND,
       1.0 - 1e-9, 1.0 + 1e-9},
      {"xacc 1e308: the ends are close enough", [](Double x) { return x - 1.0; }, 0.0, 3.0, 1e308,
       KESTRUM_ROOTFIND_FOUND, 0.0, 3.0},
      {"xacc infinite", [](Double x) { return x - 1.0; }, 0.0, 3.0, kInf, KESTRUM_ROOTFIND_FOUND, 0.0, 3.0},
  };
  for (const RootFunctionRow& row : rows) {
    SCOPED_TRACE(row.what);
    RootX root;
    root.InitNew();
    UserFunc f = [&] { root.yy(row.f(root.xx())); };
    Double xf = 7.0, yf = 7.0;
    EXPECT_EQ(root.rootfind(row.x1, row.x2, row.xacc, xf, yf, f), row.status);
    EXPECT_TRUE(xf >= row.x_low && xf <= row.x_high) << xf;
    EXPECT_EQ(yf, row.f(xf));
  }
}

}  // namespace
