// Interleaving and splitting of CFFT's and ICFFT's working array, and ICFFT's division by n.
#include "fft/interleaved.hpp"

#include <algorithm>

#include "fft/welch_window.hpp"
#include "frame/float_check.hpp"

namespace orvalisx::detail::fft {

namespace {
constexpr Long kBlockPoints = 256;
}

Interleaved::Interleaved(Long upper) {
  if (upper < 0) raise_error(err::subscript);
  std::size_t count = static_cast<std::size_t>(upper) + 1;
  data_.reset(static_cast<Double*>(::operator new[](count * sizeof(Double), std::align_val_t{kAlignment})));
}

void interleave(const Double* real, const Double* imaginary, Double* t, Long n, bool windowed) {
  if (!windowed) {
    for (Long i = 0; i < n; ++i) {
      t[2 * i] = real[i];
      t[2 * i + 1] = imaginary[i];
    }
    return;
  }
  with_welch_weights(n, [&](const auto& weight) {
    for (Long i = 0; i < n; ++i) {
      Double w = weight(i);
      t[2 * i] = w * real[i];
      t[2 * i + 1] = w * imaginary[i];
    }
  });
  stores_done(t);
  check_fp_flags();
}

void split(const Double* t, Double* real, Double* imaginary, Long n) {
  for (Long j = 0; j < n; ++j) {
    real[j] = t[2 * j];
    imaginary[j] = t[2 * j + 1];
  }
}

void store_scaled(const Double* source_real, const Double* source_imaginary, Long stride, Double* real,
                  Double* imaginary, Long n) {
  const Double divisor = static_cast<Double>(n);
  Double real_block[kBlockPoints], imaginary_block[kBlockPoints];
  for (Long first = 0, count; first < n; first += count) {
    count = std::min(kBlockPoints, n - first);
    const Double* from_real = source_real + stride * first;
    const Double* from_imaginary = source_imaginary + stride * first;
    for (Long k = 0; k < count; ++k) {
      real_block[k] = from_real[stride * k] / divisor;
      imaginary_block[k] = from_imaginary[stride * k] / divisor;
    }
    stores_done(real_block);
    stores_done(imaginary_block);
    if (fp_flags_raised()) {
      // Redo the block one quotient at a time: the faulting one raises.
      clear_fp_flags();
      for (Long k = 0; k < count; ++k) {
        real[first + k] = checked(from_real[stride * k] / divisor);
        imaginary[first + k] = checked(from_imaginary[stride * k] / divisor);
      }
    }
    // Stored in the order of the loop above, so overlapping arrays end alike.
    for (Long k = 0; k < count; ++k) {
      real[first + k] = real_block[k];
      imaginary[first + k] = imaginary_block[k];
    }
  }
}

}  // namespace orvalisx::detail::fft
