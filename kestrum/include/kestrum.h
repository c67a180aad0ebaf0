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
   file named by ORVALISX_FFTW_WISDOM (a regular file only: see
   realft_wisdom_file) are imported at the first transform,
   and a problem that wisdom holds a measured (or more patient) plan for is
   served by it; the others get FFTW_ESTIMATE plans. A missing or bad wisdom
   file is ignored. "estimate": no wisdom is imported and every plan is
   FFTW_ESTIMATE. "measure": as "wisdom", and the 16th call of an estimated
   length makes an FFTW_MEASURE plan (FFTW's time limit: about 2 s) that
   serves it from then on; its results may differ in the last bits.
   FFTW ends the process when its own memory runs out, so before a plan is
   made or run, as much memory as FFTW may take for it is asked for and given
   back (32 bytes a point for lengths whose prime factors are at most 13, 96
   to plan and 48 to run for others, plus 2 MiB): where it cannot be had the
   status is KESTRUM_REALFT_NO_PLAN and the data is untouched. */
#define KESTRUM_REALFT_NEGATIVE_COUNT (-1) /* count < 0 (realft_split: points < 0) */
#define KESTRUM_REALFT_ODD_COUNT (-2)      /* count is odd */
#define KESTRUM_REALFT_BAD_DIRECTION (-3)  /* direction other than 2 or -2 */
#define KESTRUM_REALFT_NO_PLAN (-4)        /* no transform plan could be made (or no memory) */
#define KESTRUM_REALFT_OVERLAPPING (-5)    /* realft_split: the two arrays overlap */
#define KESTRUM_REALFT_BAD_THREADS (-6)    /* realft_threads, realft_split_threads: threads < 1 */
#define KESTRUM_REALFT_NULL_DATA (-7)      /* a NULL array with points to transform (none: 0) */
KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction);

/* realft_wisdom_file: what became of the file named by ORVALISX_FFTW_WISDOM,
   which the first transform of the process imports (before it, FFTW's
   threads are initialised, so that wisdom made with threads is taken). The
   file is read only when it is a regular file of at most 64 MiB: a FIFO, a
   device such as /dev/zero or /dev/stdin, or a directory is never read. A
   file that cannot be used changes nothing: every length runs as without it.
   A host says so to its user; Kestrum writes nothing. */
#define KESTRUM_WISDOM_MAX_BYTES (64L << 20) /* the largest wisdom file read */
#define KESTRUM_WISDOM_NOT_READ 0      /* no transform yet, no file named, or the estimate policy */
#define KESTRUM_WISDOM_IMPORTED 1      /* FFTW took the file's wisdom */
#define KESTRUM_WISDOM_UNREADABLE (-1) /* missing, not a regular file, unreadable, or larger than 64 MiB */
#define KESTRUM_WISDOM_REFUSED (-2)    /* FFTW refused it: not wisdom, or made by another FFTW build */
KESTRUM_API int32_t realft_wisdom_file(void);

/* realft_threads: realft's transform by an FFTW plan for threads threads
   (threads 1: realft itself), chosen by the same planner policy and kept in
   the same cache, keyed by the thread count too. FFTW starts no thread of
   its own: its work items run as a oneTBB parallel loop in the calling
   thread's task arena (a host that limits the arena limits the transform),
   each under the calling thread's floating-point modes; the exception flags
   they raise are left raised on the calling thread, as realft's are.
   The results agree with realft's to rounding, and are the same bits call
   after call for one plan. Safe to call from several threads at once.
   oneTBB ends the process when it cannot start a worker it wants, so the
   first threaded call of the process (here or in realft_split_threads)
   starts as many threads as oneTBB may want (its allowed parallelism, less
   the caller), ends them, limits oneTBB to those that could start for the
   whole process (tbb::global_control) and has it start its workers at once;
   where none can start (a pids limit, ulimit -u), or oneTBB fails inside
   while it starts them, every threaded call is realft's on the calling
   thread. A host that starts oneTBB's workers itself that way calls
   realft_threads_host_started first. */
KESTRUM_API int32_t realft_threads(double* data, int32_t count, int32_t direction, int32_t threads);

/* realft_threads_host_started: the host has started oneTBB's workers itself
   and limited oneTBB to the threads it could start, so that the threaded
   transforms start none of their own (liborvalisx's pool does this). Call
   before the first threaded transform; later it changes nothing. Returns 0. */
KESTRUM_API int32_t realft_threads_host_started(void);

/* realft_split: realft's transform of points points whose real parts are
   real[0..points-1] and imaginary parts imaginary[0..points-1], the results
   stored back the same way. The arrays must not overlap. Points 0 does
   nothing and returns 0; on a failure neither array is changed. The points
   go through a per-thread interleaved working array from fftw_malloc (kept
   as large as the largest transform the thread did) and realft's plan for
   it, so the results are those of realft on 16-byte aligned data, whatever
   the alignment of the two arrays. Safe to call from several threads. */
KESTRUM_API int32_t realft_split(double* real, double* imaginary, int32_t points, int32_t direction);

/* realft_split_threads: realft_split's transform by realft_threads' plan
   for threads threads (threads 1: realft_split itself): the points are
   interleaved into a working array of the call's own from fftw_malloc, as
   realft_split does, transformed, and split back, the copies running as
   oneTBB parallel loops beside FFTW's work items (see realft_threads). One
   such array, the largest given back, is kept for later calls. The
   arrays must not overlap; on a failure neither array is changed. The
   results are those of realft_threads on 16-byte aligned data, so they
   agree with realft_split's to rounding and are the same bits call after
   call for one plan. Safe to call from several threads at once. */
KESTRUM_API int32_t realft_split_threads(double* real, double* imaginary, int32_t points, int32_t direction,
                                         int32_t threads);

/* c_rootfind: a root of f between x1 and x2 (either order), found to
   xacc + 4 eps |x| in x by a bracketing search: inverse cubic interpolation,
   Illinois secant steps out of flat or strongly curved stretches, and an ITP
   bisection budget, so that it never needs more than 6 evaluations beyond
   what bisection needs for the same accuracy (5 in the search, 1 to tell a
   zero from a pole or a jump; where f has not fallen towards the sign
   change, that test may take up to 64 more, see below); with xacc 0 and
   ends of opposite signs the accuracy can be 0 and only the evaluation
   limit bounds the search. Each evaluation stores the abscissa in *eval_x,
   calls f and reads *eval_y, and f is evaluated only inside [x1, x2]. An
   end where f is exactly 0 is returned at once. On return the cells hold
   the answer (the end of the final bracket where |f| is smaller) and f
   there (after a failure: the best point so far, or the point being
   evaluated).
   A sign change that is not a zero: when the bracket has converged and |f|
   at both its ends is still above 2^-20 of the smaller finite |f| at the
   starting ends, f is evaluated once more, 16 bracket widths beyond it on
   a side with that much room; where |f| there is at least 4 times |f| at
   the nearer end (as near a simple zero, where |f| grows linearly), the
   sign change is a zero. Otherwise the bracket is bisected further, up to
   64 times, towards neighbouring doubles (stopping early where f is 0,
   where |f| falls below that share, or where it rises at both ends, as at
   a pole), and probed again in the same way: the sign change is a zero when
   |f| there has grown at least 1.1 times, as it does near a zero of
   |x - r|^p down to p = 0.05, and a pole or a jump otherwise (1/x on
   [-1, 1], tan x on [1, 2], a step), and so is one where |f| is infinite at
   an end of the final bracket; the status then says so, with the cells
   holding the answer as above. When neither side has room for a probe,
   the sign change counts as a zero. A jump onto a side that rises 4 times
   within 16 bracket widths looks like a zero at that accuracy. */
#define KESTRUM_ROOTFIND_FOUND 0
#define KESTRUM_ROOTFIND_NOT_BRACKETED (-1) /* f has the same sign at both ends, neither 0 */
#define KESTRUM_ROOTFIND_MAX_ITERATIONS (-2) /* KESTRUM_SEARCH_MAX_EVALUATIONS used up */
#define KESTRUM_ROOTFIND_BAD_ARGUMENT (-3) /* an end not finite, xacc NaN or < 0, no f, no cell */
#define KESTRUM_ROOTFIND_ABORTED (-4)      /* f returned non-zero: stop now */
#define KESTRUM_ROOTFIND_NAN_VALUE (-5)    /* f reported NaN */
#define KESTRUM_ROOTFIND_NOT_A_ZERO (-6)   /* f changes sign without a zero there: a pole or a jump */
KESTRUM_API int32_t c_rootfind(const kestrum_function* f, double x1, double x2, double xacc,
                               double* eval_x, double* eval_y);

/* c_minmaxfind: an extremum of f strictly between x1 and x2 (either order),
   located by Brent's parabolic and golden-section search to
   |x - x*| <= xacc + 4 eps |x*|: the search ends only when x lies within
   that distance of both ends of a bracket holding the extremum, so the
   promise holds for kinks with any slopes either side, cusps, and extrema
   next to an end. It holds as far as the values of f tell points apart: at
   a flat bottom f* + k (x - x*)^4 with f* != 0 the values round to f*
   within (eps |f*| / k)^(1/4) of x* (about 1.2e-4 for 1 + (x - 1)^4), and no
   search that compares values can locate it closer; where f* = 0 (x^4,
   (x - 1)^4 computed as such) the full accuracy is reached. At a best point
   of exactly 0 the accuracy is xacc alone: with xacc 0 or below the normal
   range, the search tries the points xacc (at least the least subnormal)
   away on either side, and ends there unless f is strictly better at one.
   The search starts at the two golden-section points of the interval
   (their midpoint next where f is equal at both) and a third towards the
   end beyond the lower of them: three interior points with the middle one
   lowest bracket a minimum without either end being evaluated. Otherwise
   the vertex of the parabola through them is tried where it lies towards
   that end; then the search walks towards each end by turns, the lower
   one's first, each walk evaluating its end and then probing towards it
   for a point below both its neighbours or above both, the first found
   being refined (a minimum is preferred where the first points show both).
   Refinement adds to Brent's steps the vertex of a kink where three
   points lie on one straight side, and tries 0 itself once when the best
   point lies far closer to it than the bracket's ends. On return the cells
   hold the extremum and f there; when f is monotonic on the interval they
   hold the end where f is smaller. */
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
   KESTRUM_MATRIX_ORDER x KESTRUM_MATRIX_ORDER (20 x 20) array a, element
   (i, j) at a[i + KESTRUM_MATRIX_ORDER * j], by LU decomposition with
   partial pivoting. Order 0 has nothing to do and succeeds. Positions
   outside the block are never touched. On a failure the block is left
   exactly as it was. */
#define KESTRUM_MATRIX_ORDER 20              /* the array's rows and columns, the largest order */
#define KESTRUM_MATRIX_INVERT_BAD_ORDER (-1) /* order outside 0..KESTRUM_MATRIX_ORDER */
#define KESTRUM_MATRIX_INVERT_SINGULAR (-2)  /* a zero pivot, a block holding a NaN or
                                                an infinity, or an inverse that would
                                                overflow; a badly scaled block with a
                                                tiny condition estimate is inverted */
#define KESTRUM_MATRIX_INVERT_NULL_MATRIX (-3) /* a NULL array with an order from 1 (order 0: 0) */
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
   coefficients, fresh starts from its solution while chi-square drops; the
   J of the deviations is a Richardson extrapolation of central differences
   stepping each coefficient by 1e-3 of the smaller of its magnitude and the
   change that moves the weighted model by its own norm.
   On success (and on KESTRUM_LS_NO_CONVERGENCE): coef[1..ncoef] the fitted
   values, basis[1..ncoef] their standard deviations sqrt(diag((J^T W J)^-1))
   with sig taken as absolute (0 for held coefficients), *chisq the sum of
   ((y - f) / sig)^2 at coef. With no adjusted coefficient it stores the
   chi-square of the model.
   Every other failure, whatever point it happens at (refused data, too few
   points, dependent columns, the model stopping the fit or giving a
   non-finite value, exhausted memory), leaves the starting values in
   coef[1..ncoef], 0 in basis[1..ncoef] and NaN in *chisq. Only a null
   pointer or a negative count writes nothing.
   The statuses start at -2, so that a caller may keep -1 for its own. */
#define KESTRUM_LS_BAD_ARGUMENT (-2)   /* a null pointer, npts or ncoef < 0, a non-finite x or y, a sig not
                                          finite or not above 2^-1024 (so that 1 / sig is finite) */
#define KESTRUM_LS_TOO_FEW_POINTS (-3) /* npts below the number of adjusted coefficients */
#define KESTRUM_LS_RANK_DEFICIENT (-4) /* dependent columns in the design or the Jacobian at the solution */
#define KESTRUM_LS_NO_CONVERGENCE (-5) /* evaluation limit reached; the best point is left in place */
#define KESTRUM_LS_ABORTED (-6)        /* the model asked to stop (non-zero return) */
#define KESTRUM_LS_NOT_FINITE (-7)     /* the model gave a non-finite value at the start or at the solution */
#define KESTRUM_LS_NO_MEMORY (-8)      /* working memory could not be had */
KESTRUM_API int32_t LS_FUNC3(double* x, double* y, double* sig, int32_t npts, double* coef,
                             int32_t* flags, int32_t ncoef, double* eval_x, double* eval_y,
                             double* basis, double* chisq, const kestrum_function* model);

/* LS_FUNC3_POLYNOMIAL: LS_FUNC3 for the polynomial
   coef[1] + coef[2] x + ... + coef[ncoef] x^(ncoef-1), with the same
   arguments, statuses and failure states, and results that agree with
   LS_FUNC3's to rounding (within the same error bounds). model must
   evaluate that polynomial at the coefficients in coef and store
   x^0 ... x^(ncoef-1) in basis[0..ncoef-1], as LS_FUNC3's linear models do.
   The design is formed here from the abscissas, with no model call and no
   linearity test: the powers by running products (x^k = x^(k-1) x, so x^k
   for k >= 3 may differ from a correctly rounded power in its last bit),
   each point's value at the starting coefficients summed in ascending
   order. With up to 16 adjusted coefficients the rows go in blocks through
   a Householder QR that keeps only its triangular factor, so that the
   design is never stored (unless a sum of squares over a column overflows
   or a column's norm is below 2^-400: then it is stored and factorised as
   LS_FUNC3's is); chi-square is then summed from residuals formed in
   double, whose rounding is of the order of the design's own. Where a power or such a value is not finite at
   some point, the fit runs as LS_FUNC3 runs it, calling model at every
   point, so that the model itself meets (and reports) the fault. Afterwards
   the cells and basis[0..ncoef-1] hold what a model call at the last point
   leaves there, unless the fit failed before its solve. */
KESTRUM_API int32_t LS_FUNC3_POLYNOMIAL(double* x, double* y, double* sig, int32_t npts, double* coef,
                                        int32_t* flags, int32_t ncoef, double* eval_x, double* eval_y,
                                        double* basis, double* chisq, const kestrum_function* model);

/* LS_FUNC3_ITERATIONS: the iterations of the calling thread's last LS_FUNC3
   or LS_FUNC3_POLYNOMIAL call, whatever its status: the steps it solved for.
   A linear model (the linear path above, LS_FUNC3_POLYNOMIAL's design
   included) is 1: one direct solve, also when it finds dependent columns.
   Levenberg-Marquardt counts every step it tries, kept or refused by the
   trust region (each one solve of the damped normal equations followed by
   one model evaluation at every point), over all its runs and fresh starts,
   and each Gauss-Newton step that polishes the solution; so such a fit of
   npts points that returns 0 or KESTRUM_LS_NO_CONVERGENCE has made at least
   (iterations + 1) * npts model calls (the start and one per step, besides
   the differences). 0 when no step was solved for: refused arguments or data, too few
   points, no adjusted coefficient, a model that failed at the start; also
   before the thread's first fit. A fit started from inside the model of a
   running fit records its count when it returns, and the running fit
   replaces it with its own when it returns. Thread-local, so fits on other
   threads never change it. Counts beyond INT32_MAX read INT32_MAX. */
KESTRUM_API int32_t LS_FUNC3_ITERATIONS(void);

#ifdef __cplusplus
}
#endif

#endif /* KESTRUM_H_ */
