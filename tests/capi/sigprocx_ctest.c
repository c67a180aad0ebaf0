/* SigProcX through the C interface: each filter, the interpolations, the tracker and their failures. */
#include <math.h>
#include <orvalisx.h>
#include <string.h>

#include "check.h"

static void band_split(ox_sigprocx* sp) {
  double low = -1.0, mid = -1.0, high = -1.0;
  int32_t result = -1;
  CHECK_ERR(0, ox_sigprocx_set_Low_pass_kernal(sp, 3));
  CHECK_ERR(0, ox_sigprocx_set_High_pass_kernal(sp, 1));
  /* Right after a new instance the split restarts: slow band 0, all in the middle. */
  CHECK_ERR(0, ox_sigprocx_Data(sp, 4.0, &low, &mid, &high, &result));
  CHECK(result == 0 && low == 0.0 && mid == 4.0 && high == 0.0);
  CHECK_ERR(0, ox_sigprocx_Data(sp, 8.0, &low, &mid, &high, &result));
  CHECK(low == 2.0 && high == 2.0 && mid == 4.0); /* L = (3*0+8)/4, H = (4+8)/2 */
  /* A length of -1 divides by zero, and that reaches the caller. */
  CHECK_ERR(0, ox_sigprocx_set_Low_pass_kernal(sp, -1));
  CHECK_ERR(OX_ERR_DIVISION_BY_ZERO, ox_sigprocx_Data(sp, 1.0, &low, &mid, &high, &result));
  int32_t kernal = 0;
  CHECK_ERR(0, ox_sigprocx_get_Low_pass_kernal(sp, &kernal));
  CHECK(kernal == -1);
}

static void interpolations(ox_sigprocx* sp) {
  const double x[] = {0.0, 1.0, 2.0, 3.0, 4.0};
  const double squares[] = {0.0, 1.0, 4.0, 9.0, 16.0};
  const double line[] = {1.0, 3.0, 5.0, 7.0, 9.0};
  double y = 0.0;
  CHECK_ERR(0, ox_sigprocx_interpolate(sp, 2, x, line, 0.25, &y));
  CHECK(fabs(y - 1.5) < 1e-15);
  CHECK_ERR(0, ox_sigprocx_interpolate(sp, 5, x, squares, 2.5, &y));
  CHECK(fabs(y - 6.25) < 1e-12);
  /* Equal abscissas divide by zero: trapped, the result is 0. */
  const double same[] = {1.0, 1.0};
  CHECK_ERR(0, ox_sigprocx_interpolate(sp, 2, same, line, 1.0, &y));
  CHECK(y == 0.0);

  /* A natural spline reproduces a straight line. */
  CHECK_ERR(0, ox_sigprocx_Spline_interpolate(sp, OX_TRUE, 5, x, line, 2.5, &y));
  CHECK(fabs(y - 6.0) < 1e-12);
  CHECK_ERR(0, ox_sigprocx_Spline_interpolate(sp, OX_FALSE, 5, x, line, 0.5, &y));
  CHECK(fabs(y - 2.0) < 1e-12);
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_sigprocx_Spline_interpolate(sp, OX_TRUE, -1, x, line, 0.5, &y));
}

static void iir(ox_sigprocx* sp) {
  double low = 0.0, high = 0.0;
  int32_t result = -1;
  CHECK_ERR(0, ox_sigprocx_IIR_Filter(sp, OX_TRUE, 2.0, 250.0, 1000.0, &low, &high, &result));
  CHECK(result == 0 && low == 2.0 && high == 2.0);
  /* A constant input settles at the input (gain 1 at zero frequency). */
  for (int i = 0; i < 200; ++i) CHECK_ERR(0, ox_sigprocx_IIR_Filter(sp, OX_FALSE, 5.0, 250.0, 1000.0, &low, &high, &result));
  CHECK(fabs(low - 5.0) < 1e-12 && fabs(low + high - 5.0) < 1e-12);
  /* A sampling frequency of 0 divides by zero: the number is the result. */
  CHECK_ERR(0, ox_sigprocx_IIR_Filter(sp, OX_TRUE, 1.0, 250.0, 0.0, &low, &high, &result));
  CHECK(result == OX_ERR_DIVISION_BY_ZERO && fabs(low - 5.0) < 1e-12);
}

static char shown[128];
static void show(void* ctx, const char* text) {
  (void)ctx;
  strncpy(shown, text, sizeof shown - 1);
}

static void fir(ox_sigprocx* sp, ox_container* form) {
  const double weights[] = {1.0, 0.5, 0.25, 0.125};
  double out = -1.0;
  int16_t result = -1;
  CHECK_ERR(0, ox_sigprocx_FIR_Filter(sp, OX_TRUE, 0.0, 4, weights, &out, &result));
  CHECK(result == 0 && out == 0.0);
  /* A constant c comes out as 2c once the ring of 2n samples is full. */
  for (int step = 1; step <= 8; ++step) {
    CHECK_ERR(0, ox_sigprocx_FIR_Filter(sp, OX_FALSE, 3.0, 4, weights, &out, &result));
    CHECK(step < 8 ? out == 0.0 : fabs(out - 6.0) < 1e-12);
  }
  /* A length that is no power of 2 is shown in a message box; the filter keeps working. */
  CHECK_ERR(0, ox_container_set_message_box(form, show, NULL));
  CHECK_ERR(0, ox_sigprocx_FIR_Filter(sp, OX_TRUE, 0.0, 3, weights, &out, &result));
  CHECK(strstr(shown, "power of 2") != NULL && out == 0.0);
  CHECK_ERR(0, ox_sigprocx_FIR_Filter(sp, OX_FALSE, 3.0, 4, weights, &out, &result));
  CHECK(fabs(out - 6.0) < 1e-12);
}

static void tracker(ox_sigprocx* sp) {
  double alpha = 0.0, beta = 0.0, gain = 0.0;
  int32_t result = -1;
  CHECK_ERR(0, ox_sigprocx_set_Alpha_Gain(sp, 0.5));
  CHECK_ERR(0, ox_sigprocx_set_Beta_Gain(sp, 0.25));
  CHECK_ERR(0, ox_sigprocx_get_Beta_Gain(sp, &gain));
  CHECK(gain == 0.25);
  CHECK_ERR(0, ox_sigprocx_alpha_beta(sp, 8.0, &alpha, &beta, &result));
  CHECK(result == 0 && alpha == 4.0 && beta == 2.0); /* from the zero state: gain times x */
  CHECK_ERR(0, ox_sigprocx_set_Alpha_Gain(sp, 1e308));
  CHECK_ERR(OX_ERR_OVERFLOW, ox_sigprocx_alpha_beta(sp, 1e308, &alpha, &beta, &result));
}

static void init_filter(ox_sigprocx* sp, ox_container* form) {
  int16_t value = 0;
  CHECK_ERR(0, ox_sigprocx_set_Init_Filter(sp, OX_TRUE));
  CHECK_ERR(OX_ERR_GET_REFUSED_RUN_MODE, ox_sigprocx_get_Init_Filter(sp, &value));
  CHECK_ERR(0, ox_container_set_user_mode(form, 0));
  CHECK_ERR(0, ox_sigprocx_get_Init_Filter(sp, &value));
  CHECK(value == OX_TRUE);
  CHECK_ERR(0, ox_container_set_user_mode(form, 1));
}

/* A SigProcX recreated from saved properties gets the load event only: it
 * takes the saved lengths and leaves the thread's band split running, where
 * a new instance restarts it. */
static void recreated_from_saved_properties(void) {
  ox_container* document = NULL;
  ox_sigprocx *running = NULL, *loaded = NULL, *fresh = NULL;
  double low = -1.0, mid = -1.0, high = -1.0;
  int32_t result = -1, kernal = 0;
  CHECK_ERR(0, ox_container_create_standalone(&document));
  CHECK_ERR(0, ox_sigprocx_create(document, &running));
  CHECK_ERR(0, ox_sigprocx_set_Low_pass_kernal(running, 3));
  CHECK_ERR(0, ox_sigprocx_set_High_pass_kernal(running, 1));
  CHECK_ERR(0, ox_sigprocx_Data(running, 4.0, &low, &mid, &high, &result)); /* restart: L 0, H 4 */
  CHECK_ERR(0, ox_sigprocx_Data(running, 8.0, &low, &mid, &high, &result)); /* L 2, H 6 */
  CHECK_ERR(0, ox_sigprocx_save(running));

  CHECK_ERR(0, ox_sigprocx_create_loaded(document, &loaded));
  CHECK_ERR(0, ox_sigprocx_get_Low_pass_kernal(loaded, &kernal));
  CHECK(kernal == 3);
  CHECK_ERR(0, ox_sigprocx_get_High_pass_kernal(loaded, &kernal));
  CHECK(kernal == 1);
  CHECK_ERR(0, ox_sigprocx_Data(loaded, 8.0, &low, &mid, &high, &result));
  CHECK(low == 3.5 && mid == 3.5 && high == 1.0); /* L = (3*2+8)/4, H = (6+8)/2: no restart */

  CHECK_ERR(0, ox_sigprocx_create(document, &fresh));
  CHECK_ERR(0, ox_sigprocx_get_Low_pass_kernal(fresh, &kernal));
  CHECK(kernal == 0);
  CHECK_ERR(0, ox_sigprocx_Data(loaded, 8.0, &low, &mid, &high, &result));
  CHECK(low == 0.0 && mid == 8.0 && high == 0.0); /* the new instance restarted it */

  /* A load event that fails leaves no handle behind. */
  ox_variant zero = {OX_VARIANT_INTEGER, 0.0, NULL}, huge = {OX_VARIANT_DOUBLE, 1e10, NULL};
  CHECK_ERR(0, ox_container_write_property(document, "Low_pass_kernal", &huge, &zero));
  ox_sigprocx* refused = (ox_sigprocx*)&zero;
  CHECK_ERR(OX_ERR_OVERFLOW, ox_sigprocx_create_loaded(document, &refused));
  CHECK(refused == NULL);
  ox_sigprocx_destroy(fresh);
  ox_sigprocx_destroy(loaded);
  ox_sigprocx_destroy(running);
  ox_container_destroy(document);
}

int main(void) {
  ox_container* form = NULL;
  ox_sigprocx* sp = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&form));
  CHECK_ERR(0, ox_sigprocx_create(form, &sp));
  band_split(sp);
  interpolations(sp);
  iir(sp);
  fir(sp, form);
  tracker(sp);
  init_filter(sp, form);
  ox_sigprocx_destroy(sp);
  ox_container_destroy(form);
  recreated_from_saved_properties();
  return CHECK_DONE();
}
