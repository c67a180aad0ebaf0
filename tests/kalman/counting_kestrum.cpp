// A stand-in libkestrum for tests: matrix_invert records the order of each call and inverts nothing.
#include <kestrum.h>

namespace {
int32_t orders[64];
int32_t calls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t matrix_invert(double*, int32_t order) {
  if (calls < 64) orders[calls] = order;
  ++calls;
  return KESTRUM_OK;
}

/// The number of matrix_invert calls so far; their orders, up to max, in out.
extern "C" __attribute__((visibility("default"))) int32_t counting_kestrum_calls(int32_t* out, int32_t max) {
  for (int32_t k = 0; k < calls && k < max && k < 64; ++k) out[k] = orders[k];
  return calls;
}
