/* KalmanFtX through the C interface: one step in both layouts, and refused steps. */
#include <math.h>
#include <orvalisx.h>
#include <string.h>

#include "check.h"

enum { NS = 2, NM = 1 };

/* A constant-velocity model observed in position. The expected step was
 * computed with numpy from the same matrices. */
static const double kPhi[NS][NS] = {{1.0, 1.0}, {0.0, 1.0}};
static const double kQ[NS][NS] = {{0.25, 0.0}, {0.0, 0.5}};
static const double kH[NM][NS] = {{1.0, 0.0}};
static const double kR[NM][NM] = {{2.0}};
static const double kP[NS][NS] = {{1.0, 0.2}, {0.2, 2.0}};
static const double kX[NS] = {1.0, 0.5};
static const double kZ[NM] = {2.0};
static const double kXAfter[NS] = {1.823008849557522, 0.6946902654867257};
static const double kPAfter[NS][NS] = {{1.2920353982300885, 0.7787610619469028},
                                       {0.7787610619469025, 1.6433628318584068}};

/* Column-major with upper bounds as dimensions: column j of a rows x cols
 * matrix starts at j * (rows + 1). */
static void to_column_major(const double* row_major, int rows, int cols, double* out) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out[i + j * (rows + 1)] = row_major[i * cols + j];
}

static void check_step(const double* x, const double* P, int column_major) {
  for (int i = 0; i < NS; ++i) {
    CHECK(fabs(x[i] - kXAfter[i]) < 1e-12);
    for (int j = 0; j < NS; ++j) {
      double p = column_major ? P[i + j * (NS + 1)] : P[i * NS + j];
      CHECK(fabs(p - kPAfter[i][j]) < 1e-12);
    }
  }
}

static void row_major(ox_kalmanftx* filter) {
  double x[NS], P[NS][NS];
  memcpy(x, kX, sizeof x);
  memcpy(P, kP, sizeof P);
  int32_t result = -1;
  CHECK_ERR(0, ox_kalmanftx_set_is_c_code(filter, OX_TRUE));
  CHECK_ERR(0, ox_kalmanftx_Kalman(filter, kZ, &kR[0][0], x, &P[0][0], &kH[0][0], &kQ[0][0], &kPhi[0][0], NS,
                                   NM, &result));
  CHECK(result == 0);
  check_step(x, &P[0][0], 0);
}

static void column_major(ox_kalmanftx* filter) {
  double phi[NS * (NS + 1)], q[NS * (NS + 1)], p[NS * (NS + 1)], h[NS * (NM + 1)], r[NM * (NM + 1)];
  to_column_major(&kPhi[0][0], NS, NS, phi);
  to_column_major(&kQ[0][0], NS, NS, q);
  to_column_major(&kP[0][0], NS, NS, p);
  to_column_major(&kH[0][0], NM, NS, h);
  to_column_major(&kR[0][0], NM, NM, r);
  double x[NS];
  memcpy(x, kX, sizeof x);
  int32_t result = -1;
  CHECK_ERR(0, ox_kalmanftx_set_is_c_code(filter, OX_FALSE));
  CHECK_ERR(0, ox_kalmanftx_Kalman(filter, kZ, r, x, p, h, q, phi, NS, NM, &result));
  CHECK(result == 0);
  check_step(x, p, 1);
}

/* Refused steps leave x and P as they were. */
static void refused(ox_kalmanftx* filter) {
  CHECK_ERR(0, ox_kalmanftx_set_is_c_code(filter, OX_TRUE));
  double x[NS], P[NS][NS];
  memcpy(x, kX, sizeof x);
  memcpy(P, kP, sizeof P);
  const double zero_h[NM][NS] = {{0.0, 0.0}};
  const double zero_r[NM][NM] = {{0.0}};
  CHECK_ERR(OX_ERR_DIVISION_BY_ZERO, ox_kalmanftx_Kalman(filter, kZ, &zero_r[0][0], x, &P[0][0], &zero_h[0][0],
                                                         &kQ[0][0], &kPhi[0][0], NS, NM, NULL));
  CHECK(memcmp(x, kX, sizeof x) == 0 && memcmp(P, kP, sizeof P) == 0);
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_kalmanftx_Kalman(filter, kZ, &kR[0][0], x, &P[0][0], &kH[0][0], &kQ[0][0],
                                                  &kPhi[0][0], NS, -1, NULL));
  CHECK(memcmp(x, kX, sizeof x) == 0 && memcmp(P, kP, sizeof P) == 0);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_kalmanftx_Kalman(filter, kZ, &kR[0][0], NULL, &P[0][0], &kH[0][0], &kQ[0][0],
                                                     &kPhi[0][0], NS, NM, NULL));
}

int main(void) {
  ox_kalmanftx* filter = NULL;
  CHECK_ERR(0, ox_kalmanftx_create(NULL, &filter));
  row_major(filter);
  column_major(filter);
  refused(filter);
  ox_kalmanftx_destroy(filter);
  return CHECK_DONE();
}
