/* A fake Kestrum with realft_split. Both transforms negate the data (a
   visible "transform") and record their calls. realft_split refuses
   overlapping arrays as the real one does, and returns 40000 (a status that
   does not fit an Integer) for 3 points. The tests read the record through
   the fake_* functions. */
#include <stdint.h>

#include "kestrum.h"

static int32_t realft_calls;
static int32_t split_calls;
static int32_t split_points;
static int32_t split_direction;
static const double* split_real;
static const double* split_imaginary;

KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction) {
  (void)direction;
  ++realft_calls;
  for (int32_t i = 0; i < count; ++i) data[i] = -data[i];
  return 0;
}

KESTRUM_API int32_t realft_split(double* real, double* imaginary, int32_t points, int32_t direction) {
  ++split_calls;
  split_points = points;
  split_direction = direction;
  split_real = real;
  split_imaginary = imaginary;
  uintptr_t r = (uintptr_t)real, i = (uintptr_t)imaginary, bytes = sizeof(double) * (uintptr_t)points;
  if (r < i + bytes && i < r + bytes) return KESTRUM_REALFT_OVERLAPPING;
  for (int32_t k = 0; k < points; ++k) {
    real[k] = -real[k];
    imaginary[k] = -imaginary[k];
  }
  return points == 3 ? 40000 : 0;
}

KESTRUM_API int32_t fake_realft_calls(void) { return realft_calls; }
KESTRUM_API int32_t fake_split_calls(void) { return split_calls; }
KESTRUM_API int32_t fake_split_points(void) { return split_points; }
KESTRUM_API int32_t fake_split_direction(void) { return split_direction; }
KESTRUM_API const double* fake_split_real(void) { return split_real; }
KESTRUM_API const double* fake_split_imaginary(void) { return split_imaginary; }
