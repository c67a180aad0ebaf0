// Every member under a host's injected flags and rounding modes: the same outcome as a clean host, and its flags back.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "orvalisx/orvalisx.hpp"

namespace {

using namespace orvalisx;

constexpr int kChecked = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
constexpr double kInf = std::numeric_limits<double>::infinity();

/// What a call leaves for the caller to see: results, outputs and error numbers, as bits.
struct Outcome {
  std::vector<std::uint64_t> seen;
  void note(double v) { seen.push_back(std::bit_cast<std::uint64_t>(v)); }
  void note(Long v) { seen.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
  void note(std::span<const double> values) {
    for (double v : values) note(v);
  }
  template <class F>
  void note_call(F&& call) {
    try {
      call();
      note(Long{0});
    } catch (const RuntimeError& e) {
      note(e.number() + 100000);
    }
  }
};

struct Quiet : StandaloneContainer {
  Quiet() { set_message_sink([](std::string_view) {}); }
};

/// One member called on fresh objects, with inputs that succeed and inputs that fault.
struct Row {
  const char* member;
  std::function<void(Outcome&)> run;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"FFTX.FFT / IFFT, with and without the window",
       [](Outcome& o) {
         FFTX f;
         f.InitNew();
         for (Boolean window : {False, True}) {
           f.Window_Welch(window);
           // Four complex points, interleaved.
           std::vector<double> d = {1, 2, 3, 4, 5, 6, 7, 8}, big = {1e308, 1e308, 1e308, 1e308, 1e308, 1e308, 1e308, 1e308};
           o.note_call([&] { o.note(f.FFT(d[0], 4)); });
           o.note_call([&] { o.note(f.IFFT(d[0], 4)); });
           o.note_call([&] { o.note(f.FFT(big[0], 4)); });
           o.note(d);
           o.note(big);
         }
       }},
      {"FFTX.CFFT / ICFFT",
       [](Outcome& o) {
         FFTX f;
         f.InitNew();
         std::vector<double> re = {1, 2, 3, 4}, im = {0, 1, 0, -1}, big = {1e308, 1e308}, zero = {0, 0};
         o.note_call([&] { o.note(f.CFFT(re[0], im[0], 4)); });
         o.note_call([&] { o.note(f.ICFFT(re[0], im[0], 4)); });
         o.note_call([&] { o.note(f.CFFT(big[0], zero[0], 2)); });
         o.note(re);
         o.note(im);
         o.note(big);
       }},
      {"SigProcX.interpolate / Spline_interpolate",
       [](Outcome& o) {
         Quiet host;
         SigProcX s(host);
         s.InitNew();
         const double x[] = {0, 1, 2, 3}, y[] = {0, 1, 4, 9}, flat[] = {1, 1, 1, 1}, huge[] = {1e308, -1e308, 1e308, -1e308};
         o.note(s.interpolate(4, x[0], y[0], 1.5));
         o.note(s.interpolate(4, flat[0], y[0], 1.5));
         o.note(s.interpolate(4, x[0], huge[0], 1e308));
         o.note(s.Spline_interpolate(True, 4, x[0], y[0], 2.5));
         o.note(s.Spline_interpolate(True, 4, flat[0], y[0], 2.5));
         o.note(s.Spline_interpolate(False, 4, x[0], huge[0], 2.5));
       }},
      {"SigProcX.IIR_Filter, Data, alpha_beta, FIR_Filter",
       [](Outcome& o) {
         Quiet host;
         SigProcX s(host);
         s.InitNew();
         for (double x : {1.0, -2.0, 1e308, kInf, 3.0}) {
           double low = 0, high = 0, mid = 0;
           o.note(s.IIR_Filter(x == 1.0 ? True : False, x, 100, 1000, low, high));
           o.note(low);
           o.note(high);
           o.note(s.IIR_Filter(True, x, 100, x == 3.0 ? 0.0 : 1000, low, high));
           s.Low_pass_kernal(x == 3.0 ? -1 : 2);
           o.note_call([&] { s.Data(x, low, mid, high); });
           o.note(low);
           o.note(mid);
           o.note(high);
           s.Alpha_Gain(x == -2.0 ? 1e308 : 0.5);
           s.Beta_Gain(0.1);
           o.note_call([&] { s.alpha_beta(x, low, high); });
           o.note(low);
           o.note(high);
         }
         const double weights[] = {1, 0.5, 0.25, 0.125}, zero_sum[] = {0, 1, 0, 1};
         double out = 0;
         for (const double* w : {weights, zero_sum}) {
           s.FIR_Filter(True, 0, 4, w[0], out);
           for (double x : {1.0, 2.0, 1e308, 1e308, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0}) {
             s.FIR_Filter(False, x, 4, w[0], out);
             o.note(out);
           }
         }
       }},
      {"KalmanFtX.Kalman",
       [](Outcome& o) {
         KalmanFtX k;
         k.is_c_code(True);
         std::vector<double> z = {2}, r = {1}, x = {0}, p = {1}, h = {1}, q = {0}, phi = {1}, huge = {1e200};
         o.note_call([&] { k.Kalman(z[0], r[0], x[0], p[0], h[0], q[0], phi[0], 1, 1); });
         o.note(x[0]);
         o.note(p[0]);
         std::vector<double> p2 = {1e200};
         o.note_call([&] { k.Kalman(z[0], r[0], x[0], p2[0], h[0], q[0], huge[0], 1, 1); });
         std::vector<double> zero = {0};
         o.note_call([&] { k.Kalman(z[0], zero[0], x[0], zero[0], zero[0], q[0], phi[0], 1, 1); });
         o.note(x[0]);
         o.note(p2[0]);
         k.is_c_code(False);
       }},
      {"LeastSqX.FitData, getcoefficients, xx, yy, polynomial_basis",
       [](Outcome& o) {
         Quiet host;
         LeastSqX l(host);
         l.InitNew();
         const double x[] = {0, 1, 2, 3, 4}, y[] = {1, 3, 5, 7, 9.5}, sig[] = {1, 1, 1, 1, 1},
                      far[] = {1e200, 2e200, 3e200, 4e200, 5e200};
         double co[3] = {0, 0, 0}, sd[3] = {0, 0, 0}, chi = 0;
         o.note(l.FitData(5, 2, x[0], y[0], sig[0], {}, co[0], sd[0], chi));
         for (double v : {co[0], co[1], sd[0], sd[1], chi}) o.note(v);
         o.note(l.FitData(5, 3, far[0], y[0], sig[0], {}, co[0], sd[0], chi));
         o.note(co);
         o.note_call([&] { o.note(l.getcoefficients(1)); });
         o.note_call([&] { l.xx(1e308); });
         o.note_call([&] { l.yy(-2.0); });
         o.note(l.xx());
         o.note(l.yy());
         o.note_call([&] { l.polynomial_basis(); });
       }},
      {"SortX.VectorSort_Double, ColumnSort_Double",
       [](Outcome& o) {
         Quiet host;
         SortX s(host);
         s.InitNew();
         std::vector<double> v = {3, std::nan(""), -0.0, 0.0, -kInf, 1e308, 2};
         o.note_call([&] { s.VectorSort_Double(v[0], static_cast<Long>(v.size())); });
         o.note(v);
         // Three rows of two, row-major.
         s.is_c_code(True);
         std::vector<double> table = {3, 30, 1, 10, 2, 20};
         o.note_call([&] { o.note(s.ColumnSort_Double(table[0], 3, 2, 0)); });
         s.is_c_code(False);
         o.note(table);
       }},
      {"RootX.rootfind, minmaxfind, xx, yy",
       [](Outcome& o) {
         Quiet host;
         RootX r(host);
         r.InitNew();
         auto square_less_two = [&] { r.yy(r.xx() * r.xx() - 2.0); };
         auto overflowing = [&] { r.yy(r.xx() * 1e308 * 1e308); };
         double xf = 0, yf = 0;
         o.note_call([&] { o.note(r.rootfind(0, 2, 1e-12, xf, yf, square_less_two)); });
         o.note(xf);
         o.note_call([&] { o.note(r.minmaxfind(-1, 2, 1e-8, xf, yf, square_less_two)); });
         o.note(xf);
         o.note_call([&] { o.note(r.rootfind(1, 2, 1e-12, xf, yf, overflowing)); });
       }},
      {"EncryptX.encrypt",
       [](Outcome& o) {
         EncryptX e;
         std::string text = "float guard";
         o.note(Long{e.encrypt(std::string("key"), text, True)});
         for (char c : text) o.note(Long{static_cast<unsigned char>(c)});
       }},
  };
  return table;
}

struct HostState {
  int flags;
  int rounding;
};

/// Runs row under host; returns its outcome and the host's flags after it.
Outcome run_under(const Row& row, const HostState& host, int& flags_after) {
  Outcome o;
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(host.rounding);
  std::feraiseexcept(host.flags);
  row.run(o);
  flags_after = std::fetestexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
  return o;
}

TEST(FloatGuardMembers, EveryMemberSeesNoneOfTheHostsFlagsAndGivesThemBack) {
  const HostState injected[] = {
      {FE_INVALID, FE_TONEAREST},
      {FE_DIVBYZERO, FE_TONEAREST},
      {FE_OVERFLOW | FE_INEXACT, FE_TONEAREST},
      {FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT, FE_TONEAREST},
      {FE_INVALID, FE_TOWARDZERO},
      {FE_DIVBYZERO | FE_INEXACT, FE_UPWARD},
      {0, FE_DOWNWARD},
  };
  for (const Row& row : rows())
    for (const HostState& host : injected) {
      // The reference: the same calls from a host with no flag pending, in the same rounding mode.
      int clean_after = 0, after = 0;
      const Outcome clean = run_under(row, {0, host.rounding}, clean_after);
      const Outcome seen = run_under(row, host, after);
      EXPECT_EQ(seen.seen, clean.seen) << row.member << ": the host's flags " << host.flags << " changed the outcome";
      EXPECT_EQ(clean_after & kChecked, 0) << row.member << ": a member's fault reached a clean host";
      EXPECT_EQ(after & kChecked, host.flags & kChecked) << row.member << ": the host's checked flags changed";
      EXPECT_EQ(after & host.flags, host.flags) << row.member << ": a flag of the host was cleared";
    }
}

}  // namespace
