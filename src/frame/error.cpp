// The error table: every number's standard description, and the one raise.
#include "orvalisx/error.hpp"

#include <string>

namespace orvalisx {

std::string_view error_description(Long number) {
  switch (number) {
    case err::invalid_call: return "Invalid procedure call or argument";
    case err::overflow: return "Overflow";
    case err::out_of_memory: return "Out of memory";
    case err::subscript: return "Subscript out of range";
    case err::division_by_zero: return "Division by zero";
    case err::type_mismatch: return "Type mismatch";
    case err::internal_error: return "Internal error";
    case err::file_not_found: return "File not found";
    case err::path_file_access: return "Path/File access error";
    case err::invalid_file_format: return "Invalid file format";
    case err::set_refused_design_mode: return "Property cannot be set in design mode";
    case err::get_refused_run_mode: return "Property cannot be read in run mode";
    case err::cannot_create_object: return "Cannot create object";
    case err::entry_point_not_found: return "Entry point not found";
    default: return "Application-defined or object-defined error";
  }
}

namespace {
std::string message(Long number, std::string_view detail) {
  std::string text(error_description(number));
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return text;
}
}  // namespace

RuntimeError::RuntimeError(Long number, std::string_view detail)
    : std::runtime_error(message(number, detail)), number_(number) {}

void raise_error(Long number, std::string_view detail) { throw RuntimeError(number, detail); }

}  // namespace orvalisx
