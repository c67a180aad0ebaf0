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

/* c_rootfind: a root of f between x1 and x2 (either order), found to
   xacc + 4 eps |x| in x by a bracketing search whose evaluation count never
   exceeds bisection's by more than a few. Each evaluation stores the abscissa
   in *eval_x, calls f and reads *eval_y. An end where f is exactly 0 is
   returned at once. On return the cells hold the answer and f there (after a
   failure: the best point so far, or the point being evaluated). */
#define KESTRUM_ROOTFIND_FOUND 0
#define KESTRUM_ROOTFIND_NOT_BRACKETED (-1) /* f has the same sign at both ends, neither 0 */
#define KESTRUM_ROOTFIND_MAX_ITERATIONS (-2) /* KESTRUM_SEARCH_MAX_EVALUATIONS used up */
#define KESTRUM_ROOTFIND_BAD_ARGUMENT (-3) /* an end not finite, xacc NaN or < 0, no f, no cell */
#define KESTRUM_ROOTFIND_ABORTED (-4)      /* f returned non-zero: stop now */
#define KESTRUM_ROOTFIND_NAN_VALUE (-5)    /* f reported NaN */
KESTRUM_API int32_t c_rootfind(const kestrum_function* f, double x1, double x2, double xacc,
                               double* eval_x, double* eval_y);

/* c_minmaxfind: an extremum of f strictly between x1 and x2 (either order),
   located to xacc + 4 eps |x| in x by Brent's parabolic and golden-section
   search. The search probes for an interior point below both ends (a
   minimum inside) or above both (a maximum inside): at the midpoint, then
   towards each end; the first found is refined. On return the cells hold the extremum and f there;
   when f is monotonic on the interval they hold the end where f is smaller. */
#define KESTRUM_MINMAXFIND_MINIMUM 1
#define KESTRUM_MINMAXFIND_MAXIMUM 2
#define KESTRUM_MINMAXFIND_NO_EXTREMUM (-1)    /* no interior point below or above both ends */
#define KESTRUM_MINMAXFIND_MAX_ITERATIONS (-2) /* KESTRUM_SEARCH_MAX_EVALUATIONS used up */
#define KESTRUM_MINMAXFIND_BAD_ARGUMENT (-3)   /* an end not finite, xacc NaN or < 0, no f, no cell */
#define KESTRUM_MINMAXFIND_ABORTED (-4)        /* f returned non-zero: stop now */
#define KESTRUM_MINMAXFIND_NAN_VALUE (-5)      /* f reported NaN */
KESTRUM_API int32_t c_minmaxfind(const kestrum_function* f, double x1, double x2, double xacc,
                                 double* eval_x, double* eval_y);

/* The evaluation limit of c_rootfind and c_minmaxfind, the ends included. */
#define KESTRUM_SEARCH_MAX_EVALUATIONS 500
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
