// The library's face rules as the program's validators: a refused value is bad input (exit 2).
#ifndef ORVALISX_TOOLS_ORVALISX_FACE_CHECKS_HPP_
#define ORVALISX_TOOLS_ORVALISX_FACE_CHECKS_HPP_

#include <string_view>

#include "command_line.hpp"
#include "orvalisx/face_rules.hpp"

namespace orvalisx::cli {

/// Throws InputError with the rule's words, naming the argument as given, when value breaks rule.
inline void require(faces::Rule rule, std::string_view name, double value, double bound = 0.0) {
  if (auto refused = faces::check(rule, name, value, bound)) throw InputError(*refused);
}

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_FACE_CHECKS_HPP_
