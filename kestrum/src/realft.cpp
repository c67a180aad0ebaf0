// realft: an in-place complex FFT of count / 2 points of any length, on FFTW's cached plans.
#include <fftw3.h>

#include "kestrum.h"
#include "plan_cache.hpp"

extern "C" KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction) {
  if (count < 0) return KESTRUM_REALFT_NEGATIVE_COUNT;
  if (count % 2 != 0) return KESTRUM_REALFT_ODD_COUNT;
  if (direction != 2 && direction != -2) return KESTRUM_REALFT_BAD_DIRECTION;
  if (count == 0) return KESTRUM_OK;
  if (data == nullptr) return KESTRUM_REALFT_NULL_DATA;
  try {
    auto* points = reinterpret_cast<fftw_complex*>(data);
    fftw_plan plan = kestrum::plan_for({count / 2, direction, fftw_alignment_of(data)}, points);
    if (plan == nullptr) return KESTRUM_REALFT_NO_PLAN;
    fftw_execute_dft(plan, points, points);
    return KESTRUM_OK;
  } catch (...) {  // nothing crosses the C ABI
    return KESTRUM_REALFT_NO_PLAN;
  }
}
