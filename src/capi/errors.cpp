// The C entry points of errors and statuses: their descriptions, the last failure's, and a host's raise.
#include <orvalisx.h>

#include <utility>

#include "capi/call_state.hpp"
#include "frame/error_table.hpp"
#include "orvalisx/face_rules.hpp"

namespace orvalisx::detail::capi {

namespace {

/// Each OX_ERR_ macro beside the number of the table it stands for.
constexpr std::pair<Long, Long> kCNumbers[] = {
    {OX_ERR_INVALID_CALL, err::invalid_call},
    {OX_ERR_OVERFLOW, err::overflow},
    {OX_ERR_OUT_OF_MEMORY, err::out_of_memory},
    {OX_ERR_SUBSCRIPT, err::subscript},
    {OX_ERR_DIVISION_BY_ZERO, err::division_by_zero},
    {OX_ERR_TYPE_MISMATCH, err::type_mismatch},
    {OX_ERR_INTERNAL_ERROR, err::internal_error},
    {OX_ERR_FILE_NOT_FOUND, err::file_not_found},
    {OX_ERR_PATH_FILE_ACCESS, err::path_file_access},
    {OX_ERR_INVALID_FILE_FORMAT, err::invalid_file_format},
    {OX_ERR_SET_REFUSED_DESIGN_MODE, err::set_refused_design_mode},
    {OX_ERR_GET_REFUSED_RUN_MODE, err::get_refused_run_mode},
    {OX_ERR_ENTRY_POINT_NOT_FOUND, err::entry_point_not_found},
};

/// Whether the C header names number.
constexpr bool named_in_c(Long number) {
  for (const auto& [c_number, number_in_table] : kCNumbers)
    if (c_number == number) return true;
  return false;
}

/// Each macro has its number's value, and every number of the table has a
/// macro but the one no C entry point can raise: no roster lookup by ProgID
/// (create_control, error 429) is offered in C.
constexpr bool c_list_is_the_table() {
  for (const auto& [c_number, number_in_table] : kCNumbers)
    if (c_number != number_in_table || !listed_error(c_number)) return false;
  for (const ErrorEntry& entry : kErrorTable)
    if (!named_in_c(entry.number) && entry.number != err::cannot_create_object) return false;
  return true;
}
static_assert(c_list_is_the_table(), "orvalisx.h's OX_ERR_ macros list the numbers of the error table");

static_assert(OX_STATUS_OF_ROOTFIND == static_cast<int>(faces::StatusOf::rootfind) &&
                  OX_STATUS_OF_MINMAXFIND == static_cast<int>(faces::StatusOf::minmaxfind) &&
                  OX_STATUS_OF_FITDATA == static_cast<int>(faces::StatusOf::FitData),
              "ox_status_of numbers the members as faces::StatusOf does");

}  // namespace

}  // namespace orvalisx::detail::capi

extern "C" {

const char* ox_error_description(int32_t number) {
  // The table's descriptions are string literals: their data() ends with a NUL.
  return orvalisx::error_description(number).data();
}

const char* ox_status_description(int32_t member, int32_t status) {
  // A scoped enumeration holds any int: a member not listed matches no row and reads as unknown.
  const auto of = static_cast<orvalisx::faces::StatusOf>(member);
  return orvalisx::faces::status_description(of, status).data();
}

const char* ox_last_error_description(void) { return orvalisx::detail::capi::call_state().error.c_str(); }

void ox_raise(int32_t number) { orvalisx::detail::capi::call_state().raised = number; }

}  // extern "C"
