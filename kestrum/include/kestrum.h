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
   nothing and returns 0. Safe to call from several threads at once.
   Plans: one per length, direction and alignment of data, made at its first
   call and kept, so every later call gives the same bits. The environment
   variable ORVALISX_FFT_PLANNER, read at the first transform, chooses them:
   "wisdom" (the default; also any other value): FFTW's system wisdom and the
   file named by ORVALISX_FFTW_WISDOM are imported at the first transform,
   and a problem that wisdom holds a measured (or more patient) plan for is
   served by it; the others get FFTW_ESTIMATE plans. A missing or bad wisdom
   file is ignored. "estimate": no wisdom is imported and every plan is
   FFTW_ESTIMATE. "measure": as "wisdom", and the 16th call of an estimated
   length makes an FFTW_MEASURE plan (FFTW's time limit: about 2 s) that
   serves it from then on; its results may differ in the last bits. */
#define KESTRUM_REALFT_NEGATIVE_COUNT (-1) /* count < 0 (realft_split: points < 0) */
#define KESTRUM_REALFT_ODD_COUNT (-2)      /* count is odd */
#define KESTRUM_REALFT_BAD_DIRECTION (-3)  /* direction other than 2 or -2 */
#define KESTRUM_REALFT_NO_PLAN (-4)        /* no transform plan could be made (or no memory) */
#define KESTRUM_REALFT_OVERLAPPING (-5)    /* realft_split: the two arrays overlap */
#define KESTRUM_REALFT_BAD_THREADS (-6)    /* realft_threads: threads < 1 */
KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction);

/* realft_threads: realft's transform by an FFTW plan for threads threads
   (threads 1: realft itself), chosen by the same planner policy and kept in
   the same cache, keyed by the thread count too. FFTW starts no thread of
   its own: its work items run as a oneTBB parallel loop in the calling
   thread's task arena (a host that limits the arena limits the transform).
   The results agree with realft's to rounding, and are the same bits call
   after call for one plan. Safe to call from several threads at once. */
KESTRUM_API int32_t realft_threads(double* data, int32_t count, int32_t direction, int32_t threads);

/* realft_split: realft's transform of points points whose real parts are
   real[0..points-1] and imaginary parts imaginary[0..points-1], the results
   stored back the same way. The arrays must not overlap. Points 0 does
   nothing and returns 0; on a failure neither array is changed. The points
   go through a per-thread interleaved working array from fftw_malloc (kept
   as large as the largest transform the thread did) and realft's plan for
   it, so the results are those of realft on 16-byte aligned data, whatever
   the alignment of the two arrays. Safe to call from several threads. */
KESTRUM_API int32_t realft_split(double* real, double* imaginary, int32_t points, int32_t direction);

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
/* LS_FUNC3: a weighted least-squares fit of a model with ncoef coefficients
   to npts points. The arrays are 1-based: x, y and sig hold the points in
   slots 1..npts, coef and flags the coefficients in slots 1..ncoef; slot 0 is
   never read. flags[k] non-zero: coefficient k is adjusted; 0: it is held.
   The model is called with the abscissa in *eval_x and the coefficients in
   coef[1..ncoef]; it stores its value in *eval_y.
   Linear models: before fitting, basis[0..ncoef-1] are set to NaN and the
   model is evaluated; when it writes finite values there at every point and
   its value is their sum weighted by the coefficients, it is fitted as
   linear in them by column-pivoted Householder QR of the design (rows
   divided by sig), redone in binary128 when the double solution's error
   bound exceeds 1e-12. Other models: Levenberg-Marquardt with a trust region
   and scaling (MINPACK), central differences over the adjusted
   coefficients, fresh starts from its solution while chi-square drops.
   On success (and on KESTRUM_LS_NO_CONVERGENCE): coef[1..ncoef] the fitted
   values, basis[1..ncoef] their standard deviations sqrt(diag((J^T W J)^-1))
   with sig taken as absolute (0 for held coefficients), *chisq the sum of
   ((y - f) / sig)^2 at coef. Every other failure but a bad argument leaves
   the starting values in coef, 0 in basis[1..ncoef] and NaN in *chisq.
   With no adjusted coefficient it stores the chi-square of the model.
   The statuses start at -2, so that a caller may keep -1 for its own. */
#define KESTRUM_LS_BAD_ARGUMENT (-2)   /* a null pointer, npts or ncoef < 0, a non-finite x or y, a sig not > 0 */
#define KESTRUM_LS_TOO_FEW_POINTS (-3) /* npts below the number of adjusted coefficients */
#define KESTRUM_LS_RANK_DEFICIENT (-4) /* dependent columns in the design or the Jacobian at the solution */
#define KESTRUM_LS_NO_CONVERGENCE (-5) /* evaluation limit reached; the best point is left in place */
#define KESTRUM_LS_ABORTED (-6)        /* the model asked to stop (non-zero return) */
#define KESTRUM_LS_NOT_FINITE (-7)     /* the model gave a non-finite value at the start or at the solution */
#define KESTRUM_LS_NO_MEMORY (-8)      /* working memory could not be had */
KESTRUM_API int32_t LS_FUNC3(double* x, double* y, double* sig, int32_t npts, double* coef,
                             int32_t* flags, int32_t ncoef, double* eval_x, double* eval_y,
                             double* basis, double* chisq, const kestrum_function* model);

#ifdef __cplusplus
}
#endif

#endif /* KESTRUM_H_ */
