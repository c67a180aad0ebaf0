// The C entry points of FFTX.
#include <orvalisx.h>

#include "capi/control_handle.hpp"
#include "orvalisx/fftx.hpp"

ORVALISX_CAPI_CONTROL(fftx, FFTX)

using namespace orvalisx::detail::capi;

extern "C" {

int32_t ox_fftx_set_is_c_code(ox_fftx* handle, int16_t value) {
  return c_call([&] { control_of(handle).is_c_code(value); });
}

int32_t ox_fftx_FFT(ox_fftx* handle, double* Data, int32_t number_of_data, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).FFT(ref(Data), number_of_data)); });
}
int32_t ox_fftx_IFFT(ox_fftx* handle, double* Data, int32_t number_of_data, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).IFFT(ref(Data), number_of_data)); });
}

int32_t ox_fftx_get_Window_Welch(ox_fftx* handle, int16_t* result) {
  return c_call([&] { set_result(result, control_of(handle).Window_Welch()); });
}
int32_t ox_fftx_set_Window_Welch(ox_fftx* handle, int16_t value) {
  return c_call([&] { control_of(handle).Window_Welch(value); });
}

int32_t ox_fftx_CFFT(ox_fftx* handle, double* Datareal, double* Dataimaginary, int32_t number_of_data,
                     int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).CFFT(ref(Datareal), ref(Dataimaginary), number_of_data)); });
}
int32_t ox_fftx_ICFFT(ox_fftx* handle, double* Datareal, double* Dataimaginary, int32_t number_of_data,
                      int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).ICFFT(ref(Datareal), ref(Dataimaginary), number_of_data)); });
}

}  // extern "C"
