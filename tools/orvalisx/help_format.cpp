// --help without the parser's notes: value names a person reads.
#include "help_format.hpp"

namespace orvalisx::cli {

namespace {

// The parser's type names as words; names the options give themselves (N, K,...) stay.
std::string value_name(const std::string& type) {
  std::string name = type.substr(0, type.find(':'));
  if (name == "INT" || name == "UINT") return "N";
  if (name == "FLOAT") return "X";
  return name;
}

}  // namespace

std::string HelpFormat::make_option_opts(const CLI::Option* option) const {
  if (option->get_positional() || option->get_type_size() == 0) return "";
  std::string text = " " + value_name(option->get_type_name());
  if (option->get_required()) text += " (required)";
  return text;
}

}  // namespace orvalisx::cli
