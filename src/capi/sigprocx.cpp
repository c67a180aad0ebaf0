// The C entry points of SigProcX.
#include "orvalisx/sigprocx.hpp"

#include <orvalisx.h>

#include "capi/control_handle.hpp"
#include "orvalisx/face_rules.hpp"

ORVALISX_CAPI_CONTROL(sigprocx, SigProcX)

using namespace orvalisx::detail::capi;

static_assert(OX_MAX_FIR_WEIGHTS == orvalisx::faces::kMaxFirWeights);

extern "C" {

int32_t ox_sigprocx_set_is_c_code(ox_sigprocx* handle, int16_t value) {
  return c_call([&] { control_of(handle).is_c_code(value); });
}

int32_t ox_sigprocx_get_Low_pass_kernal(ox_sigprocx* handle, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).Low_pass_kernal()); });
}
int32_t ox_sigprocx_set_Low_pass_kernal(ox_sigprocx* handle, int32_t value) {
  return c_call([&] { control_of(handle).Low_pass_kernal(value); });
}
int32_t ox_sigprocx_get_High_pass_kernal(ox_sigprocx* handle, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).High_pass_kernal()); });
}
int32_t ox_sigprocx_set_High_pass_kernal(ox_sigprocx* handle, int32_t value) {
  return c_call([&] { control_of(handle).High_pass_kernal(value); });
}

int32_t ox_sigprocx_Data(ox_sigprocx* handle, double x, double* lowpass, double* midpass, double* highpass,
                         int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).Data(x, ref(lowpass), ref(midpass), ref(highpass))); });
}

int32_t ox_sigprocx_interpolate(ox_sigprocx* handle, int32_t numpoints, const double* x, const double* y,
                                double xwant, double* result) {
  return c_call([&] { set_result(result, control_of(handle).interpolate(numpoints, ref(x), ref(y), xwant)); });
}

int32_t ox_sigprocx_get_Init_Filter(ox_sigprocx* handle, int16_t* result) {
  return c_call([&] { set_result(result, control_of(handle).Init_Filter()); });
}
int32_t ox_sigprocx_set_Init_Filter(ox_sigprocx* handle, int16_t value) {
  return c_call([&] { control_of(handle).Init_Filter(value); });
}

int32_t ox_sigprocx_alpha_beta(ox_sigprocx* handle, double x, double* alpha, double* beta, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).alpha_beta(x, ref(alpha), ref(beta))); });
}
int32_t ox_sigprocx_get_Alpha_Gain(ox_sigprocx* handle, double* result) {
  return c_call([&] { set_result(result, control_of(handle).Alpha_Gain()); });
}
int32_t ox_sigprocx_set_Alpha_Gain(ox_sigprocx* handle, double value) {
  return c_call([&] { control_of(handle).Alpha_Gain(value); });
}
int32_t ox_sigprocx_get_Beta_Gain(ox_sigprocx* handle, double* result) {
  return c_call([&] { set_result(result, control_of(handle).Beta_Gain()); });
}
int32_t ox_sigprocx_set_Beta_Gain(ox_sigprocx* handle, double value) {
  return c_call([&] { control_of(handle).Beta_Gain(value); });
}

int32_t ox_sigprocx_Spline_interpolate(ox_sigprocx* handle, int16_t initialize, int32_t numpoints,
                                       const double* x, const double* y, double xwant, double* result) {
  return c_call([&] {
    set_result(result, control_of(handle).Spline_interpolate(initialize, numpoints, ref(x), ref(y), xwant));
  });
}

int32_t ox_sigprocx_IIR_Filter(ox_sigprocx* handle, int16_t init, double x, double frequency_cutoff,
                               double frequency_sample, double* lowpass, double* highpass, int32_t* result) {
  return c_call([&] {
    set_result(result, control_of(handle).IIR_Filter(init, x, frequency_cutoff, frequency_sample, ref(lowpass),
                                              ref(highpass)));
  });
}

int32_t ox_sigprocx_FIR_Filter(ox_sigprocx* handle, int16_t init, double x, int32_t num_filter_weights,
                               const double* filter_weights, double* filter_data, int16_t* result) {
  return c_call([&] {
    set_result(result, control_of(handle)
                           .FIR_Filter(init, x, num_filter_weights, ref(filter_weights), ref(filter_data))
                           .to_integer());
  });
}

}  // extern "C"
