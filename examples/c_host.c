/* A C host: fits a polynomial, runs an FFT and sorts a table of rows held row-major, through the C interface. */
#include <math.h>
#include <orvalisx.h>
#include <stdio.h>
#include <stdlib.h>

/* Ends the program when a call failed, with the library's description. */
static void require(int32_t error, const char* what) {
  if (error != 0) {
    fprintf(stderr, "%s failed with error %d: %s\n", what, (int)error, ox_last_error_description());
    exit(EXIT_FAILURE);
  }
}

/* Fits a quadratic to exact samples with the built-in polynomial model. */
static void fit_polynomial(void) {
  ox_leastsqx* fit = NULL;
  require(ox_leastsqx_create(NULL, &fit), "ox_leastsqx_create");
  double x[6], y[6], sig[6];
  for (int i = 0; i < 6; ++i) {
    x[i] = i;
    y[i] = 0.5 - 1.5 * x[i] + 0.25 * x[i] * x[i];
    sig[i] = 1.0;
  }
  double co[3] = {0.0, 0.0, 0.0}, stddev[3], chi_square = 0.0;
  int32_t status = 0;
  require(ox_leastsqx_FitData(fit, 6, 3, x, y, sig, NULL, NULL, co, stddev, &chi_square, &status),
          "ox_leastsqx_FitData");
  printf("fit status %d: y = %.6g %+.6g x %+.6g x^2, chi-square %.3g\n", (int)status, co[0], co[1], co[2],
         chi_square);
  if (status != 0 || fabs(co[0] - 0.5) > 1e-9 || fabs(co[1] + 1.5) > 1e-9 || fabs(co[2] - 0.25) > 1e-9) {
    fprintf(stderr, "the fit is wrong\n");
    exit(EXIT_FAILURE);
  }
  ox_leastsqx_destroy(fit);
}

/* The spectrum of a cosine of 8 points at frequency 1: bins 1 and 7 hold 4. */
static void transform(void) {
  ox_fftx* fft = NULL;
  require(ox_fftx_create(NULL, &fft), "ox_fftx_create");
  double data[16];
  for (int i = 0; i < 8; ++i) {
    data[2 * i] = cos(2.0 * 3.14159265358979323846 * i / 8.0);
    data[2 * i + 1] = 0.0;
  }
  int32_t status = 0;
  require(ox_fftx_FFT(fft, data, 8, &status), "ox_fftx_FFT");
  printf("spectrum of cos(2 pi i / 8):");
  for (int k = 0; k < 8; ++k) printf(" %.3g", hypot(data[2 * k], data[2 * k + 1]));
  printf("\n");
  if (status != 0 || fabs(data[2] - 4.0) > 1e-12 || fabs(data[14] - 4.0) > 1e-12 || fabs(data[0]) > 1e-12) {
    fprintf(stderr, "the spectrum is wrong\n");
    exit(EXIT_FAILURE);
  }
  ox_fftx_destroy(fft);
}

/* Sorts (id, score) rows by score, highest first. */
static void sort_table(void) {
  ox_sortx* sorter = NULL;
  require(ox_sortx_create(NULL, &sorter), "ox_sortx_create");
  require(ox_sortx_set_is_c_code(sorter, OX_TRUE), "ox_sortx_set_is_c_code");
  require(ox_sortx_set_SortOrder(sorter, 1), "ox_sortx_set_SortOrder");

  double table[5][2] = {{1, 70.5}, {2, 95.0}, {3, 61.25}, {4, 88.0}, {5, 90.5}};
  int32_t sorted = 0;
  require(ox_sortx_ColumnSort_Double(sorter, &table[0][0], 5, 2, 1, &sorted), "ox_sortx_ColumnSort_Double");
  for (int row = 1; row < 5; ++row) {
    if (sorted != 1 || table[row - 1][1] < table[row][1]) {
      fprintf(stderr, "the table was not sorted\n");
      exit(EXIT_FAILURE);
    }
  }
  printf("rows by score, highest first:");
  for (int row = 0; row < 5; ++row) printf(" (%g, %g)", table[row][0], table[row][1]);
  printf("\n");
  ox_sortx_destroy(sorter);
}

int main(void) {
  fit_polynomial();
  transform();
  sort_table();
  return EXIT_SUCCESS;
}
