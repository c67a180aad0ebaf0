// An example host: one call of each component that works on numbers, as the API reference shows them.
#include <cmath>
#include <cstdio>
#include <orvalisx/orvalisx.hpp>
#include <string>
#include <vector>

using namespace orvalisx;

int main() {
  bool good = true;
  {
    //! [LeastSqX]
    // y = 1 + 2x + 3x^2 at five points, each with sigma 1, fitted by the built-in polynomial.
    std::vector<Double> x{0, 1, 2, 3, 4}, y(5), sig(5, 1.0);
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = 1 + 2 * x[i] + 3 * x[i] * x[i];
    LeastSqX fit;
    fit.InitNew();
    std::vector<Double> co(3), sd(3);
    Double chi2 = 0;
    Long status = fit.FitData(5, 3, std::span(x), std::span(y), std::span(sig), UserFunc(), std::span(co),
                              std::span(sd), chi2);  // status 0; co = {1, 2, 3}, chi2 = 0
    //! [LeastSqX]
    std::printf("fit: status %d, coefficients %g %g %g\n", status, co[0], co[1], co[2]);
    good = good && status == 0 && std::abs(co[2] - 3) < 1e-9;
  }
  {
    //! [RootX]
    // The host function reads its abscissa through xx and reports its value through yy.
    RootX root;
    root.InitNew();
    Double x = 0, y = 0;
    Long status = root.rootfind(0.0, 2.0, 1e-12, x, y, [&] { root.yy(root.xx() * root.xx() - 2.0); });
    // status 0, x = 1.41421356237...; minmaxfind returns 1 (a minimum) or 2 (a maximum)
    //! [RootX]
    std::printf("root: status %d, x = %.12f\n", status, x);
    good = good && status == 0 && std::abs(x - std::sqrt(2.0)) < 1e-11;
  }
  {
    //! [KalmanFtX]
    // One state, measured directly: x := x + K (z - x), K = P / (P + R).
    KalmanFtX filter;
    filter.InitNew();
    filter.is_c_code(True);
    std::vector<Double> z{2.0}, R{1.0}, state{0.0}, P{1.0}, H{1.0}, Q{0.0}, Phi{1.0};
    filter.Kalman(std::span<const Double>(z), R, state, P, H, Q, Phi, 1, 1);  // state = {1}, P = {0.5}
    //! [KalmanFtX]
    std::printf("kalman: x = %g, P = %g\n", state[0], P[0]);
    good = good && state[0] == 1 && P[0] == 0.5;
  }
  {
    //! [SigProcX]
    // A first-order low-pass at 2 Hz of samples taken at 100 Hz; its high-pass is the input minus it.
    SigProcX filter;
    filter.InitNew();
    Double lowpass = 0, highpass = 0;
    Boolean init = True;
    for (Double sample : {1.0, 1.0, 1.0}) {
      filter.IIR_Filter(init, sample, 2.0, 100.0, lowpass, highpass);
      init = False;
    }
    //! [SigProcX]
    std::printf("low-pass: %g, high-pass: %g\n", lowpass, highpass);
    good = good && lowpass == 1 && highpass == 0;
  }
  {
    //! [EncryptX]
    // Enciphers in place with a key; the same key deciphers. An obfuscation, not encryption.
    EncryptX cipher;
    cipher.InitNew();
    std::string text = "Meet me at noon.";
    cipher.encrypt("Orvalis", text, True);   // text is now the cipher text
    cipher.encrypt("Orvalis", text, False);  // and back: "Meet me at noon."
    //! [EncryptX]
    std::printf("cipher round trip: %s\n", text.c_str());
    good = good && text == "Meet me at noon.";
  }
  return good ? 0 : 1;
}
