// The C entry points of RootX.
#include <orvalisx.h>

#include "capi/control_handle.hpp"
#include "capi/host_call.hpp"
#include "orvalisx/rootx.hpp"

ORVALISX_CAPI_CONTROL(rootx, RootX)

using namespace orvalisx::detail::capi;

extern "C" {

int32_t ox_rootx_get_xx(ox_rootx* handle, double* result) {
  return c_call([&] { set_result(result, control_of(handle).xx()); });
}
int32_t ox_rootx_set_xx(ox_rootx* handle, double value) {
  return c_call([&] { control_of(handle).xx(value); });
}
int32_t ox_rootx_get_yy(ox_rootx* handle, double* result) {
  return c_call([&] { set_result(result, control_of(handle).yy()); });
}
int32_t ox_rootx_set_yy(ox_rootx* handle, double value) {
  return c_call([&] { control_of(handle).yy(value); });
}

int32_t ox_rootx_rootfind(ox_rootx* handle, double initX1, double initX2, double xacc, double* Xfinal,
                          double* Yfinal, ox_host_function userfunc, void* userfunc_ctx, int32_t* result) {
  return c_call([&] {
    set_result(result, control_of(handle).rootfind(initX1, initX2, xacc, ref(Xfinal), ref(Yfinal),
                                            user_func(userfunc, userfunc_ctx)));
  });
}

int32_t ox_rootx_minmaxfind(ox_rootx* handle, double initX1, double initX2, double xacc, double* Xfinal,
                            double* Yfinal, ox_host_function userfunc, void* userfunc_ctx, int32_t* result) {
  return c_call([&] {
    set_result(result, control_of(handle).minmaxfind(initX1, initX2, xacc, ref(Xfinal), ref(Yfinal),
                                              user_func(userfunc, userfunc_ctx)));
  });
}

}  // extern "C"
