/* A fake Kestrum from before LS_FUNC3_ITERATIONS: its LS_FUNC3 evaluates the
   model once at every point, leaves the coefficients as they are, stores
   their chi-square and zero deviations, and returns 0. Built with
   FAKE_OUT_OF_EVALUATIONS, it stores unit deviations and returns
   KESTRUM_LS_NO_CONVERGENCE instead: the coefficients are the best point. */
#include "kestrum.h"

#ifdef FAKE_OUT_OF_EVALUATIONS
#define FAKE_STATUS KESTRUM_LS_NO_CONVERGENCE
#define FAKE_DEVIATION 1.0
#else
#define FAKE_STATUS KESTRUM_OK
#define FAKE_DEVIATION 0.0
#endif

KESTRUM_API int32_t LS_FUNC3(double* x, double* y, double* sig, int32_t npts, double* coef, int32_t* flags,
                             int32_t ncoef, double* eval_x, double* eval_y, double* basis, double* chisq,
                             const kestrum_function* model) {
  (void)coef;
  (void)flags;
  double sum = 0.0;
  for (int32_t i = 1; i <= npts; ++i) {
    *eval_x = x[i];
    if (model->call(model->ctx) != 0) return KESTRUM_LS_ABORTED;
    double r = (y[i] - *eval_y) / sig[i];
    sum += r * r;
  }
  for (int32_t k = 1; k <= ncoef; ++k) basis[k] = FAKE_DEVIATION;
  *chisq = sum;
  return FAKE_STATUS;
}
