// The C entry points of KalmanFtX.
#include "orvalisx/kalmanftx.hpp"

#include <orvalisx.h>

#include "capi/control_handle.hpp"
#include "orvalisx/face_rules.hpp"

ORVALISX_CAPI_CONTROL(kalmanftx, KalmanFtX)

using namespace orvalisx::detail::capi;

static_assert(OX_MAX_KALMAN_MEASUREMENTS == orvalisx::faces::kMaxKalmanMeasurements);

extern "C" {

int32_t ox_kalmanftx_Kalman(ox_kalmanftx* handle, const double* Z, const double* r, double* x, double* P,
                            const double* H, const double* Q, const double* Phi, int32_t Num_states,
                            int32_t Num_measurements, int32_t* result) {
  return c_call([&] {
    set_result(result, control_of(handle).Kalman(ref(Z), ref(r), ref(x), ref(P), ref(H), ref(Q), ref(Phi), Num_states,
                                          Num_measurements));
  });
}

int32_t ox_kalmanftx_set_is_c_code(ox_kalmanftx* handle, int16_t value) {
  return c_call([&] { control_of(handle).is_c_code(value); });
}

}  // extern "C"
