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
   forward then an inverse transform gives n times the input. */
#define KESTRUM_REALFT_NEGATIVE_COUNT (-1) /* count < 0 */
#define KESTRUM_REALFT_ODD_COUNT (-2)      /* count is odd */
#define KESTRUM_REALFT_BAD_DIRECTION (-3)  /* direction other than 2 or -2 */
#define KESTRUM_REALFT_NO_PLAN (-4)        /* no transform plan could be made */
KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction);

/* matrix_invert: inverts in place the leading order x order block of the
   20 x 20 array a, element (i, j) at a[i + 20 * j], by LU decomposition with
   partial pivoting. Order 0 has nothing to do and succeeds. Positions
   outside the block are never touched. On a failure the block is left
   exactly as it was. */
#define KESTRUM_MATRIX_INVERT_BAD_ORDER (-1) /* order outside 0..20 */
#define KESTRUM_MATRIX_INVERT_SINGULAR (-2)  /* a zero pivot, a reciprocal condition
                                                estimate below machine epsilon, a block
                                                holding a NaN or an infinity, or an
                                                inverse that would overflow */
KESTRUM_API int32_t matrix_invert(double* a, int32_t order);

#ifdef __cplusplus
}
#endif

#endif /* KESTRUM_H_ */
