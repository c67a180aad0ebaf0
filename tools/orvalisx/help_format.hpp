// The layout of --help (and so of the man pages help2man makes from it): options with a plain value name.
#ifndef ORVALISX_TOOLS_ORVALISX_HELP_FORMAT_HPP_
#define ORVALISX_TOOLS_ORVALISX_HELP_FORMAT_HPP_

#include <CLI/CLI.hpp>
#include <string>

namespace orvalisx::cli {

/// Writes each option as "--name VALUE", VALUE a word for what it takes (N for
/// a count, X for a real, or the name the option gives), "(required)" where it
/// must be given. The parser's own notes (types, ranges, "Needs:", "Excludes:")
/// stay out: each option's description says what it takes, and a mistake is
/// told when it is made. A positional argument is its name alone.
class HelpFormat : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override;
};

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_HELP_FORMAT_HPP_
