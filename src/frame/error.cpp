// The standard descriptions of the error numbers, and the one raise.
#include "orvalisx/error.hpp"

#include <string>

#include "frame/error_table.hpp"

namespace orvalisx {

std::string_view error_description(Long number) {
  for (const detail::ErrorEntry& entry : detail::kErrorTable)
    if (entry.number == number) return entry.description;
  return detail::kUnlistedErrorDescription;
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
