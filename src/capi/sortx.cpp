// The C entry points of SortX.
#include <orvalisx.h>

#include "capi/control_handle.hpp"
#include "orvalisx/sortx.hpp"

ORVALISX_CAPI_CONTROL(sortx, SortX)

using namespace orvalisx::detail::capi;

extern "C" {

int32_t ox_sortx_VectorSort_Double(ox_sortx* handle, double* Data, int32_t num, int16_t* result) {
  return c_call([&] { set_result(result, control_of(handle).VectorSort_Double(ref(Data), num).to_integer()); });
}
int32_t ox_sortx_VectorSort_Single(ox_sortx* handle, float* Datad, int32_t num, int16_t* result) {
  return c_call([&] { set_result(result, control_of(handle).VectorSort_Single(ref(Datad), num).to_integer()); });
}
int32_t ox_sortx_VectorSort_Long(ox_sortx* handle, int32_t* Data, int32_t num, int16_t* result) {
  return c_call([&] { set_result(result, control_of(handle).VectorSort_Long(ref(Data), num).to_integer()); });
}
int32_t ox_sortx_VectorSort_Integer(ox_sortx* handle, int16_t* Data, int32_t num, int16_t* result) {
  return c_call([&] { set_result(result, control_of(handle).VectorSort_Integer(ref(Data), num).to_integer()); });
}

int32_t ox_sortx_ColumnSort_Double(ox_sortx* handle, double* Data, int32_t numrows, int32_t numcol,
                                   int32_t SortCol, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).ColumnSort_Double(ref(Data), numrows, numcol, SortCol)); });
}
int32_t ox_sortx_ColumnSort_Single(ox_sortx* handle, float* Data, int32_t numrows, int32_t numcol,
                                   int32_t SortCol, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).ColumnSort_Single(ref(Data), numrows, numcol, SortCol)); });
}
int32_t ox_sortx_ColumnSort_Long(ox_sortx* handle, int32_t* Data, int32_t numrows, int32_t numcol,
                                 int32_t SortCol, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).ColumnSort_Long(ref(Data), numrows, numcol, SortCol)); });
}
int32_t ox_sortx_ColumnSort_Integer(ox_sortx* handle, int16_t* Data, int32_t numrows, int32_t numcol,
                                    int32_t SortCol, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).ColumnSort_Integer(ref(Data), numrows, numcol, SortCol)); });
}

int32_t ox_sortx_get_SortOrder(ox_sortx* handle, int32_t* result) {
  return c_call([&] { set_result(result, control_of(handle).SortOrder()); });
}
int32_t ox_sortx_set_SortOrder(ox_sortx* handle, int32_t value) {
  return c_call([&] { control_of(handle).SortOrder(value); });
}
int32_t ox_sortx_set_is_c_code(ox_sortx* handle, int16_t value) {
  return c_call([&] { control_of(handle).is_c_code(value); });
}

}  // extern "C"
