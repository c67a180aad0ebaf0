// Numbered run-time errors: the one table of numbers and the one way to raise them.
#ifndef ORVALISX_ERROR_HPP_
#define ORVALISX_ERROR_HPP_

#include <stdexcept>
#include <string>
#include <string_view>

#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// The run-time error numbers the library raises.
namespace err {
inline constexpr Long invalid_call = 5;
inline constexpr Long out_of_memory = 7;
inline constexpr Long overflow = 6;
inline constexpr Long subscript = 9;
inline constexpr Long division_by_zero = 11;
inline constexpr Long type_mismatch = 13;
inline constexpr Long internal_error = 51;
inline constexpr Long file_not_found = 53;
inline constexpr Long path_file_access = 75;
inline constexpr Long invalid_file_format = 321;
inline constexpr Long set_refused_design_mode = 382;
inline constexpr Long get_refused_run_mode = 393;
inline constexpr Long cannot_create_object = 429;
inline constexpr Long entry_point_not_found = 453;
}  // namespace err

/// The standard description of an error number ("Overflow" for 6, ...).
ORVALISX_API std::string_view error_description(Long number);

/// Every failure of a member: a number, its standard description and,
/// for some numbers, a detail (the file, the function, the line).
class ORVALISX_API RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(Long number, std::string_view detail = {});
  Long number() const noexcept { return number_; }
  std::string_view description() const noexcept { return error_description(number_); }

 private:
  Long number_;
};

/// Raises RuntimeError(number, detail); the one place every error passes.
[[noreturn]] ORVALISX_API void raise_error(Long number, std::string_view detail = {});

}  // namespace orvalisx

#endif  // ORVALISX_ERROR_HPP_
