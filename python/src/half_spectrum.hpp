// Real transforms of even length n by a complex transform of n / 2 points: the packing before it and the
// untangling after it.
#ifndef ORVALISX_PYTHON_HALF_SPECTRUM_HPP_
#define ORVALISX_PYTHON_HALF_SPECTRUM_HPP_

#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace orvalisx::python {

using Point = std::complex<double>;

/// w^k = exp(-+ 2 pi i k / n) (minus for the forward direction) for 0 <= k <= n / 4, each the product of an
/// entry of two short tables (k's high and low bits), so within a few ulps of the exact value at the cost of
/// about n / 256 + 64 sines and cosines.
class Twiddles {
 public:
  Twiddles(std::ptrdiff_t n, bool forward) : low_(kLow), high_(n / 4 / kLow + 1) {
    const double step = (forward ? -2.0 : 2.0) * std::numbers::pi / static_cast<double>(n);
    for (std::ptrdiff_t k = 0; k < kLow; ++k) low_[k] = std::polar(1.0, step * static_cast<double>(k));
    for (std::size_t k = 0; k < high_.size(); ++k)
      high_[k] = std::polar(1.0, step * static_cast<double>(k * kLow));
  }
  Point operator()(std::ptrdiff_t k) const { return high_[k / kLow] * low_[k % kLow]; }

 private:
  static constexpr std::ptrdiff_t kLow = 64;
  std::vector<Point> low_, high_;
};

/// After the m-point transform Z of z[j] = x[2j] + i x[2j+1] in points[0..m-1]:
/// the points 0..m of the n = 2m point transform of x, in points[0..m].
/// With E and O the transforms of the even and odd samples, Z = E + iO, and
/// X[k] = E[k] + w^k O[k], X[m-k] = conj(E[k] - w^k O[k]).
inline void untangle_half(Point* points, std::ptrdiff_t m, const Twiddles& w) {
  const Point z0 = points[0];
  points[0] = z0.real() + z0.imag();
  points[m] = z0.real() - z0.imag();
  for (std::ptrdiff_t k = 1; k <= m - k; ++k) {
    const Point a = points[k], b = std::conj(points[m - k]);
    const Point even = (a + b) * 0.5, odd = (a - b) * Point(0.0, -0.5);
    const Point turned = w(k) * odd;
    points[k] = even + turned;
    points[m - k] = std::conj(even - turned);
  }
}

/// Before the m-point transform whose interleaved results are the n = 2m
/// real samples of the transform of a Hermitian spectrum given by its points
/// X[0..m] in points[0..m] (the imaginary parts of X[0] and X[m] are dropped):
/// Z[k] = A[k] + i B[k] in points[0..m-1], A[k] = X[k] + conj(X[m-k]) taking
/// the even samples, B[k] = (X[k] - conj(X[m-k])) w^k the odd ones.
inline void tangle_half(Point* points, std::ptrdiff_t m, const Twiddles& w) {
  const double first = points[0].real(), last = points[m].real();
  points[0] = {first + last, first - last};
  for (std::ptrdiff_t k = 1; k <= m - k; ++k) {
    const Point a = points[k], b = std::conj(points[m - k]);
    const Point even = a + b, odd = (a - b) * w(k);
    points[k] = even + Point(0.0, 1.0) * odd;
    points[m - k] = std::conj(even) + Point(0.0, 1.0) * std::conj(odd);
  }
}

}  // namespace orvalisx::python

#endif  // ORVALISX_PYTHON_HALF_SPECTRUM_HPP_
