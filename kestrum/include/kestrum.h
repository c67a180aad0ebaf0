/* Kestrum: the companion library of numeric kernels. The whole C ABI:
   32-bit integers, 8-byte reals, no exception ever crosses it.
   Every function returns a status: 0 (or a documented positive value) on
   success, a distinct documented negative number for each failure. */
#ifndef KESTRUM_H_
#define KESTRUM_H_

#include <stdint.h>

#if defined(KESTRUM_BUILDING)
#define KESTRUM_API __attribute__((visibility("default")))
#else
#define KESTRUM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A host function: Kestrum stores the abscissa in the x cell, calls
   call(ctx) and reads the y cell. A non-zero return means "stop now": the
   routine returns its aborted status at once. */
typedef struct kestrum_function {
  int32_t (*call)(void* ctx);
  void* ctx;
} kestrum_function;

#define KESTRUM_OK 0

/* realft: an in-place complex transform of count / 2 points (any length),
   point i with its real part at data[2i] and imaginary part at data[2i+1].
   direction 2: forward, exp(-2 pi i jk / n); -2: inverse, unscaled, so a
   forward then an inverse transform gives n times the input. Count 0 does
   nothing and returns 0. Safe to call from several threads at once. */
#define KESTRUM_REALFT_NEGATIVE_COUNT (-1) /* count < 0 */
#define KESTRUM_REALFT_ODD_COUNT (-2)      /* count is odd */
#define KESTRUM_REALFT_BAD_DIRECTION (-3)  /* direction other than 2 or -2 */
#define KESTRUM_REALFT_NO_PLAN (-4)        /* no transform plan could be made (or no memory) */
KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction);

#ifdef __cplusplus
}
#endif

#endif /* KESTRUM_H_ */
