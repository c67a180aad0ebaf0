// An example host: the spectrum of a sampled tone, windowed and not, and a round trip.
#include <orvalisx/orvalisx.hpp>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

using namespace orvalisx;

int main() {
  constexpr Long n = 64;
  // A complex tone at frequency bin 5, interleaved as real, imaginary pairs.
  std::vector<Double> tone(2 * n);
  for (Long i = 0; i < n; ++i) {
    Double phase = 2 * std::numbers::pi * 5 * i / n;
    tone[2 * i] = std::cos(phase);
    tone[2 * i + 1] = std::sin(phase);
  }

  //! [FFTX]
  FFTX fft;
  fft.InitNew();
  std::vector<Double> spectrum = tone;  // point i: real part at 2i, imaginary part at 2i + 1
  fft.FFT(std::span(spectrum), n);      // forward, exp(-2 pi i jk / n), in place
  //! [FFTX]
  fft.Window_Welch(True);
  std::vector<Double> windowed = tone;
  fft.FFT(std::span(windowed), n);
  std::printf("bin  |X| plain  |X| Welch\n");
  for (Long k = 3; k <= 7; ++k)
    std::printf("%3d  %9.4f  %9.4f\n", k, std::hypot(spectrum[2 * k], spectrum[2 * k + 1]),
                std::hypot(windowed[2 * k], windowed[2 * k + 1]));

  // Separate real and imaginary arrays: CFFT then ICFFT gives the input back.
  fft.Window_Welch(False);
  std::vector<Double> real(n), imaginary(n);
  for (Long i = 0; i < n; ++i) real[i] = tone[2 * i], imaginary[i] = tone[2 * i + 1];
  fft.CFFT(std::span(real), std::span(imaginary), n);
  fft.ICFFT(std::span(real), std::span(imaginary), n);
  Double worst = 0;
  for (Long i = 0; i < n; ++i)
    worst = std::fmax(worst, std::fmax(std::abs(real[i] - tone[2 * i]), std::abs(imaginary[i] - tone[2 * i + 1])));
  std::printf("CFFT then ICFFT: largest difference %.3g\n", worst);

  // Bad input is a numbered run-time error, and the caller's data are kept:
  // a windowed transform of one point would weight it by 0/0.
  const std::vector<Double> before = spectrum;
  Long refusal = 0;
  try {
    fft.Window_Welch(True);
    fft.FFT(std::span(spectrum), 1);
  } catch (const RuntimeError& error) {
    refusal = error.number();
    std::printf("a windowed FFT of one point is refused, as it should be: error %d (%s), data %s\n",
                error.number(), error.what(), spectrum == before ? "unchanged" : "CHANGED");
  }
  return worst < 1e-13 && refusal == err::overflow && spectrum == before ? 0 : 1;
}
