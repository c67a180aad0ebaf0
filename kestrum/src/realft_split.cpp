// realft_split: realft's transform of points whose real and imaginary parts lie in two arrays.
#include <fftw3.h>

#include <cstdint>
#include <memory>

#include "kestrum.h"
#include "plan_cache.hpp"

namespace {

/// The thread's interleaved working array, kept at the largest size the
/// thread has used; nullptr when memory for points cannot be had. It comes
/// from fftw_malloc, so every transform of a length runs one plan whatever
/// the alignment of the caller's arrays.
double* working_points(int32_t points) {
  struct Release {
    void operator()(double* p) const { fftw_free(p); }
  };
  thread_local std::unique_ptr<double, Release> data;
  thread_local int32_t capacity = 0;
  if (points > capacity) {
    data.reset(static_cast<double*>(fftw_malloc(sizeof(fftw_complex) * static_cast<std::size_t>(points))));
    capacity = data ? points : 0;
  }
  return data.get();
}

bool overlapping(const double* real, const double* imaginary, int32_t points) {
  auto r = reinterpret_cast<std::uintptr_t>(real), i = reinterpret_cast<std::uintptr_t>(imaginary);
  std::uintptr_t bytes = sizeof(double) * static_cast<std::uintptr_t>(points);
  return r < i + bytes && i < r + bytes;
}

}  // namespace

extern "C" KESTRUM_API int32_t realft_split(double* real, double* imaginary, int32_t points, int32_t direction) {
  if (points < 0) return KESTRUM_REALFT_NEGATIVE_COUNT;
  if (direction != 2 && direction != -2) return KESTRUM_REALFT_BAD_DIRECTION;
  if (points == 0) return KESTRUM_OK;
  if (overlapping(real, imaginary, points)) return KESTRUM_REALFT_OVERLAPPING;
  try {
    double* t = working_points(points);
    if (t == nullptr) return KESTRUM_REALFT_NO_PLAN;
    auto* data = reinterpret_cast<fftw_complex*>(t);
    fftw_plan plan = kestrum::plan_for({points, direction, fftw_alignment_of(t)}, data);
    if (plan == nullptr) return KESTRUM_REALFT_NO_PLAN;
    for (int32_t i = 0; i < points; ++i) {
      t[2 * i] = real[i];
      t[2 * i + 1] = imaginary[i];
    }
    fftw_execute_dft(plan, data, data);
    for (int32_t i = 0; i < points; ++i) {
      real[i] = t[2 * i];
      imaginary[i] = t[2 * i + 1];
    }
    return KESTRUM_OK;
  } catch (...) {  // nothing crosses the C ABI
    return KESTRUM_REALFT_NO_PLAN;
  }
}
