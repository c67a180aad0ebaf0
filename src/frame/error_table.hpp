// The error table: every run-time error number the library raises, with its standard description.
#ifndef ORVALISX_SRC_FRAME_ERROR_TABLE_HPP_
#define ORVALISX_SRC_FRAME_ERROR_TABLE_HPP_

#include <cstddef>
#include <iterator>
#include <string_view>

#include "orvalisx/error.hpp"

namespace orvalisx::detail {

struct ErrorEntry {
  Long number;
  std::string_view description;
};

/// One row per number of orvalisx::err, in ascending order. Other faces that
/// list the numbers (the C header's OX_ERR_ macros) are checked against it.
inline constexpr ErrorEntry kErrorTable[] = {
    {err::invalid_call, "Invalid procedure call or argument"},
    {err::overflow, "Overflow"},
    {err::out_of_memory, "Out of memory"},
    {err::subscript, "Subscript out of range"},
    {err::division_by_zero, "Division by zero"},
    {err::type_mismatch, "Type mismatch"},
    {err::internal_error, "Internal error"},
    {err::file_not_found, "File not found"},
    {err::path_file_access, "Path/File access error"},
    {err::invalid_file_format, "Invalid file format"},
    {err::set_refused_design_mode, "Property cannot be set in design mode"},
    {err::get_refused_run_mode, "Property cannot be read in run mode"},
    {err::cannot_create_object, "Cannot create object"},
    {err::entry_point_not_found, "Entry point not found"},
};

/// The description of a number that is in no row: one a host raised itself.
inline constexpr std::string_view kUnlistedErrorDescription = "Application-defined or object-defined error";

/// Whether kErrorTable holds number.
constexpr bool listed_error(Long number) {
  for (const ErrorEntry& entry : kErrorTable)
    if (entry.number == number) return true;
  return false;
}

constexpr bool ascending_numbers() {
  for (std::size_t i = 1; i < std::size(kErrorTable); ++i)
    if (kErrorTable[i - 1].number >= kErrorTable[i].number) return false;
  return true;
}
static_assert(ascending_numbers(), "kErrorTable lists each number once, in ascending order");

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_ERROR_TABLE_HPP_
