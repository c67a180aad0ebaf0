// The working array of CFFT and ICFFT (separate real and imaginary arrays interleaved for realft), and ICFFT's division.
#ifndef ORVALISX_SRC_FFT_INTERLEAVED_HPP_
#define ORVALISX_SRC_FFT_INTERLEAVED_HPP_

#include <memory>
#include <new>

#include "orvalisx/types.hpp"

namespace orvalisx::detail::fft {

/// Positions 0..upper of one call (upper = 2n; position 2n is never used),
/// aligned for SIMD so that the transform runs at full speed. Every position a
/// call reads is written first, so the memory is not cleared. An upper bound
/// below 0 raises 9; exhausted memory std::bad_alloc (7 for the member).
class Interleaved {
 public:
  explicit Interleaved(Long upper);

  Double* data() const { return data_.get(); }

 private:
  struct Release {
    void operator()(Double* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }
  };
  static constexpr std::size_t kAlignment = 64;
  std::unique_ptr<Double[], Release> data_;
};

/// T(2i) := real[i], T(2i+1) := imaginary[i] for i < n, each times the Welch
/// weight of point i when windowed. A window fault raises 6 (T is discarded,
/// so one test after the loop stands for a test after each store).
void interleave(const Double* real, const Double* imaginary, Double* t, Long n, bool windowed);

/// real[j] := T(2j), imaginary[j] := T(2j+1) for j < n.
void split(const Double* t, Double* real, Double* imaginary, Long n);

/// real[j] := source_real[stride j] / n, imaginary[j] := source_imaginary[stride j] / n
/// for j < n, in ascending order, each quotient tested before it is stored: a
/// fault leaves the elements before it written. The sources are T (T, T + 1,
/// stride 2) or the destinations themselves (stride 1).
void store_scaled(const Double* source_real, const Double* source_imaginary, Long stride, Double* real,
                  Double* imaginary, Long n);

}  // namespace orvalisx::detail::fft

#endif  // ORVALISX_SRC_FFT_INTERLEAVED_HPP_
