/* A fake Kestrum whose realft does a visible "transform" (negates the data)
   and returns 40000, a status that does not fit an Integer. */
#include "kestrum.h"

KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction) {
  (void)direction;
  for (int32_t i = 0; i < count; ++i) data[i] = -data[i];
  return 40000;
}
