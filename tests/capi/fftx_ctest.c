/* FFTX through the C interface: known transforms, round trips, the window and failures. */
#include <math.h>
#include <orvalisx.h>
#include <string.h>

#include "check.h"

static int near(double a, double b) { return fabs(a - b) < 1e-12; }

static void interleaved(ox_fftx* fft) {
  /* The transform of 1, 2, 3, 4 is 10, -2+2i, -2, -2-2i. */
  double data[8] = {1, 0, 2, 0, 3, 0, 4, 0};
  const double expected[8] = {10, 0, -2, 2, -2, 0, -2, -2};
  int32_t status = -1;
  CHECK_ERR(0, ox_fftx_FFT(fft, data, 4, &status));
  CHECK(status == 0);
  for (int i = 0; i < 8; ++i) CHECK(near(data[i], expected[i]));
  /* The inverse is unscaled: n times the input. */
  CHECK_ERR(0, ox_fftx_IFFT(fft, data, 4, &status));
  for (int i = 0; i < 4; ++i) CHECK(near(data[2 * i], 4.0 * (i + 1)) && near(data[2 * i + 1], 0.0));
}

static void separate(ox_fftx* fft) {
  double re[5] = {0.5, -1.0, 2.0, 0.25, 3.0}, im[5] = {1.0, 0.0, -2.0, 0.5, 0.0};
  double data[10];
  for (int i = 0; i < 5; ++i) {
    data[2 * i] = re[i];
    data[2 * i + 1] = im[i];
  }
  int32_t status = -1;
  CHECK_ERR(0, ox_fftx_FFT(fft, data, 5, &status));
  CHECK_ERR(0, ox_fftx_CFFT(fft, re, im, 5, &status));
  CHECK(status == 0);
  for (int i = 0; i < 5; ++i) CHECK(near(re[i], data[2 * i]) && near(im[i], data[2 * i + 1]));
  CHECK_ERR(0, ox_fftx_ICFFT(fft, re, im, 5, &status));
  CHECK(near(re[0], 0.5) && near(re[4], 3.0) && near(im[2], -2.0) && near(im[3], 0.5));
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_fftx_CFFT(fft, re, im, -1, &status));
}

static void window(ox_fftx* fft) {
  int16_t on = 0;
  CHECK_ERR(0, ox_fftx_get_Window_Welch(fft, &on));
  CHECK(on == OX_FALSE);
  CHECK_ERR(0, ox_fftx_set_Window_Welch(fft, OX_TRUE));
  /* Welch weights of 5 points: 0, 0.75, 1, 0.75, 0; bin 0 is their sum. */
  double ones[10] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  int32_t status = -1;
  CHECK_ERR(0, ox_fftx_FFT(fft, ones, 5, &status));
  CHECK(near(ones[0], 2.5) && near(ones[1], 0.0));
  /* One point: the weight is 0/0, error 6 before any transform. */
  double one[2] = {7.0, 1.0};
  CHECK_ERR(OX_ERR_OVERFLOW, ox_fftx_FFT(fft, one, 1, &status));
  CHECK(one[0] == 7.0 && one[1] == 1.0);
  CHECK_ERR(0, ox_fftx_set_Window_Welch(fft, OX_FALSE));
}

int main(void) {
  ox_fftx* fft = NULL;
  CHECK_ERR(0, ox_fftx_create(NULL, &fft));
  interleaved(fft);
  separate(fft);
  window(fft);
  ox_fftx_destroy(fft);
  return CHECK_DONE();
}
