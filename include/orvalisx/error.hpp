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
inline constexpr Long invalid_call = 5;              ///< "Invalid procedure call or argument"
inline constexpr Long out_of_memory = 7;             ///< "Out of memory" (a failed allocation)
inline constexpr Long overflow = 6;                  ///< "Overflow": integer overflow, invalid or overflowing real
inline constexpr Long subscript = 9;                 ///< "Subscript out of range" (also a short span)
inline constexpr Long division_by_zero = 11;         ///< "Division by zero" (a real divided by zero)
inline constexpr Long type_mismatch = 13;            ///< "Type mismatch" (a Variant that holds no such value)
inline constexpr Long internal_error = 51;           ///< "Internal error"
inline constexpr Long file_not_found = 53;           ///< "File not found", with the file (libkestrum)
inline constexpr Long path_file_access = 75;         ///< "Path/File access error", with the path
inline constexpr Long invalid_file_format = 321;     ///< "Invalid file format", with the line
inline constexpr Long set_refused_design_mode = 382; ///< a setter refused in design mode (xx, yy)
inline constexpr Long get_refused_run_mode = 393;    ///< a getter refused in run mode (Init_Filter)
inline constexpr Long cannot_create_object = 429;    ///< "Cannot create object" (an unknown ProgID)
inline constexpr Long entry_point_not_found = 453;   ///< "Entry point not found", with the function
}  // namespace err

/// The standard description of an error number ("Overflow" for 6, ...).
ORVALISX_API std::string_view error_description(Long number);

/// Every failure of a member: a number, its standard description and,
/// for some numbers, a detail (the file, the function, the line).
class ORVALISX_API RuntimeError : public std::runtime_error {
 public:
  /// An error with its number; what() is the description, then ": " and detail when given.
  explicit RuntimeError(Long number, std::string_view detail = {});
  /// The run-time error number (err::overflow, ...).
  Long number() const noexcept { return number_; }
  /// The standard description of number(), without the detail.
  std::string_view description() const noexcept { return error_description(number_); }

 private:
  Long number_;
};

/// Raises RuntimeError(number, detail); the one place every error passes.
[[noreturn]] ORVALISX_API void raise_error(Long number, std::string_view detail = {});

}  // namespace orvalisx

#endif  // ORVALISX_ERROR_HPP_
