// The C entry points of LeastSqX.
#include "orvalisx/leastsqx.hpp"

#include <orvalisx.h>

#include "capi/control_handle.hpp"
#include "capi/host_call.hpp"
#include "orvalisx/face_rules.hpp"
#include "orvalisx/fit_report.hpp"

ORVALISX_CAPI_CONTROL(leastsqx, LeastSqX)

using namespace orvalisx::detail::capi;

static_assert(OX_MAX_FIT_COEFFICIENTS == orvalisx::faces::kMaxFitCoefficients);

extern "C" {

int32_t ox_leastsqx_set_is_c_code(ox_leastsqx* handle, int16_t value) {
  return c_call([&] { control_of(handle).is_c_code(value); });
}

int32_t ox_leastsqx_FitData(ox_leastsqx* handle, int32_t numpoints, int32_t numco, const double* xd,
                            const double* yd, const double* sigd, ox_host_function userfunc, void* userfunc_ctx,
                            double* co, double* stddev, double* ChiSquare, int32_t* result) {
  return c_call([&] {
    orvalisx::LeastSqX& fit = control_of(handle);
    const double &x = ref(xd), &y = ref(yd), &sig = ref(sigd);
    double &start = ref(co), &deviations = ref(stddev), &chi_square = ref(ChiSquare);
    // The member reads all numco start values before it refuses more than
    // it fits, so such a fit ends here, with -1, before anything is read.
    if (numco > orvalisx::faces::kMaxFitCoefficients && numpoints >= 0) {
      set_result(result, -1);
      return;
    }
    set_result(result, fit.FitData(numpoints, numco, x, y, sig, user_func(userfunc, userfunc_ctx), start,
                                   deviations, chi_square));
  });
}

int32_t ox_leastsqx_getcoefficients(ox_leastsqx* handle, int32_t i, double* result) {
  return c_call([&] { set_result(result, control_of(handle).getcoefficients(i)); });
}
int32_t ox_leastsqx_get_numcoeff(ox_leastsqx* handle, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).numcoeff()); });
}
int32_t ox_leastsqx_last_iterations(int32_t* result) {
  return c_call([&] { set_result(result, orvalisx::last_fit_iterations()); });
}

int32_t ox_leastsqx_get_xx(ox_leastsqx* handle, double* result) {
  return c_call([&] { set_result(result, control_of(handle).xx()); });
}
int32_t ox_leastsqx_set_xx(ox_leastsqx* handle, double value) {
  return c_call([&] { control_of(handle).xx(value); });
}
int32_t ox_leastsqx_get_yy(ox_leastsqx* handle, double* result) {
  return c_call([&] { set_result(result, control_of(handle).yy()); });
}
int32_t ox_leastsqx_set_yy(ox_leastsqx* handle, double value) {
  return c_call([&] { control_of(handle).yy(value); });
}

}  // extern "C"
