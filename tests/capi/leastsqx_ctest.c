/* LeastSqX through the C interface: the built-in polynomial, a host model, failed fits and their
   iteration counts, a control destroyed by its own change notice. */
#include <math.h>
#include <orvalisx.h>
#include <string.h>

#include "check.h"

enum { N = 8 };
static double xd[N], yd[N], sigd[N];

static int32_t last_iterations(void) {
  int32_t iterations = -2;
  CHECK_ERR(0, ox_leastsqx_last_iterations(&iterations));
  return iterations;
}

static void polynomial(ox_leastsqx* fit) {
  /* Nothing fitted on this thread yet: not known. */
  CHECK(last_iterations() == -1);
  CHECK_ERR(0, ox_leastsqx_last_iterations(NULL));
  for (int i = 0; i < N; ++i) {
    xd[i] = 0.5 * i;
    yd[i] = 1.0 + 2.0 * xd[i] + 3.0 * xd[i] * xd[i];
    sigd[i] = i == 3 ? 0.0 : 1.0; /* a sigma of 0 counts as 1 */
  }
  double co[3] = {0, 0, 0}, stddev[3] = {-1, -1, -1}, chi = -1.0;
  int32_t status = 99, count = 0;
  CHECK_ERR(0, ox_leastsqx_FitData(fit, N, 3, xd, yd, sigd, NULL, NULL, co, stddev, &chi, &status));
  CHECK(status == 0);
  CHECK(last_iterations() == 1); /* a linear model: one solve */
  CHECK(fabs(co[0] - 1.0) < 1e-10 && fabs(co[1] - 2.0) < 1e-10 && fabs(co[2] - 3.0) < 1e-10);
  CHECK(chi >= 0.0 && chi < 1e-18 && stddev[0] > 0.0 && stddev[2] > 0.0);
  double c = 0.0;
  CHECK_ERR(0, ox_leastsqx_getcoefficients(fit, 2, &c));
  CHECK(c == co[2]);
  CHECK_ERR(0, ox_leastsqx_get_numcoeff(fit, &count));
  CHECK(count == 3);
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_leastsqx_getcoefficients(fit, 100, &c));
}

/* The model a * exp(b * x), evaluated through any LeastSqX of the thread;
 * it raises its context's number (when not 0) on its fifth call. */
typedef struct model {
  ox_leastsqx* fit;
  int calls;
  int32_t raise_at_fifth;
} model;

static void exponential(void* ctx) {
  model* m = ctx;
  double x = 0.0, a = 0.0, b = 0.0;
  CHECK_ERR(0, ox_leastsqx_get_xx(m->fit, &x));
  CHECK_ERR(0, ox_leastsqx_getcoefficients(m->fit, 0, &a));
  CHECK_ERR(0, ox_leastsqx_getcoefficients(m->fit, 1, &b));
  if (++m->calls == 5 && m->raise_at_fifth != 0) ox_raise(m->raise_at_fifth);
  CHECK_ERR(0, ox_leastsqx_set_yy(m->fit, a * exp(b * x)));
}

static void host_model(ox_leastsqx* fit) {
  for (int i = 0; i < N; ++i) {
    xd[i] = 0.25 * i;
    yd[i] = 2.0 * exp(-0.75 * xd[i]);
    sigd[i] = 0.1;
  }
  model m = {fit, 0, 0};
  double co[2] = {1.0, -0.1}, stddev[2], chi = -1.0;
  int32_t status = 99;
  CHECK_ERR(0, ox_leastsqx_FitData(fit, N, 2, xd, yd, sigd, exponential, &m, co, stddev, &chi, &status));
  CHECK(status == 0 && m.calls > 0);
  /* Levenberg-Marquardt: the start and each step evaluate the model at every point. */
  const int32_t iterations = last_iterations();
  CHECK(iterations >= 1 && (iterations + 1) * N <= m.calls);
  CHECK(fabs(co[0] - 2.0) < 1e-7 && fabs(co[1] + 0.75) < 1e-7 && chi < 1e-12);

  /* A number the model raises ends the fit with -1, the results untouched. */
  model raising = {fit, 0, 1001};
  double start[2] = {1.0, -0.1};
  chi = -1.0;
  CHECK_ERR(0, ox_leastsqx_FitData(fit, N, 2, xd, yd, sigd, exponential, &raising, start, stddev, &chi, &status));
  CHECK(status == -1 && raising.calls == 5 && start[0] == 1.0 && start[1] == -0.1 && chi == -1.0);
  /* Stopped within the start's evaluation: no step was solved for. */
  CHECK(last_iterations() == 0);
}

static void refused(ox_leastsqx* fit) {
  double co[101] = {0}, stddev[101], chi = 0.0;
  int32_t status = 99;
  CHECK_ERR(0, ox_leastsqx_FitData(fit, N, 2, xd, yd, sigd, NULL, NULL, co, stddev, &chi, &status));
  CHECK(status == 0 && last_iterations() == 1);
  /* Refusals before the data is read leave the count of the last fit. */
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_leastsqx_FitData(fit, -1, 1, xd, yd, sigd, NULL, NULL, co, stddev, &chi, &status));
  CHECK_ERR(0, ox_leastsqx_FitData(fit, N, 101, xd, yd, sigd, NULL, NULL, co, stddev, &chi, &status));
  CHECK(status == -1 && last_iterations() == 1);
  /* 100 coefficients do reach the library, which finds 8 points too few for them. */
  int32_t count = 0;
  CHECK_ERR(0, ox_leastsqx_FitData(fit, N, 100, xd, yd, sigd, NULL, NULL, co, stddev, &chi, &status));
  CHECK(status == -3 && last_iterations() == 0);
  CHECK_ERR(0, ox_leastsqx_get_numcoeff(fit, &count));
  CHECK(count == 100);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_leastsqx_FitData(fit, N, 1, xd, yd, NULL, NULL, NULL, co, stddev, &chi, NULL));
}

/* A host whose property_changed handler destroys the control that reports the
   change; the container handle is gone already, so the container goes with
   the control, inside its own notice. The fit still completes. */
static ox_leastsqx* doomed;
static void destroy_on_notice(void* ctx, const char* name) {
  (void)ctx;
  CHECK(strcmp(name, "numcoeff") == 0);
  ox_leastsqx* control = doomed;
  doomed = NULL;
  if (control != NULL) ox_leastsqx_destroy(control);
}

static void destroyed_by_its_change_notice(void) {
  ox_container_callbacks callbacks;
  memset(&callbacks, 0, sizeof callbacks);
  callbacks.property_changed = destroy_on_notice;
  ox_container* host = NULL;
  CHECK_ERR(0, ox_container_create(&callbacks, &host));
  CHECK_ERR(0, ox_leastsqx_create(host, &doomed));
  ox_container_destroy(host);
  const double x[3] = {0, 1, 2}, y[3] = {1, 3, 5}, sig[3] = {1, 1, 1};
  double co[2] = {0, 0}, stddev[2] = {0, 0}, chi = -1.0;
  int32_t status = 99;
  CHECK_ERR(0, ox_leastsqx_FitData(doomed, 3, 2, x, y, sig, NULL, NULL, co, stddev, &chi, &status));
  CHECK(doomed == NULL);
  CHECK(status == 0 && fabs(co[0] - 1.0) < 1e-12 && fabs(co[1] - 2.0) < 1e-12 && chi < 1e-20);
}

int main(void) {
  ox_leastsqx* fit = NULL;
  CHECK_ERR(0, ox_leastsqx_create(NULL, &fit));
  polynomial(fit);
  host_model(fit);
  refused(fit);
  ox_leastsqx_destroy(fit);
  destroyed_by_its_change_notice();
  return CHECK_DONE();
}
