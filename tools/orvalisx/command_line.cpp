// The program's driver: the subcommands, and how failures become messages and exit statuses.
#include "command_line.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "number_columns.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/version.h"

namespace orvalisx::cli {

Input::Input(const std::string& path, std::istream& standard_input) {
  if (path.empty() || path == "-") {
    stream_ = &standard_input;
    name_ = "standard input";
    return;
  }
  file_.open(path);
  if (!file_) throw InputError("cannot open '" + path + "'");
  stream_ = &file_;
  name_ = path;
}

int run_orvalisx(const std::vector<std::string>& args, Streams streams) {
  CLI::App app{"orvalisx: the OrvalisX numerical components from the shell.\n"
               "Numbers come in columns separated by blanks or commas; '#' starts a comment.",
               "orvalisx"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "orvalisx " + std::to_string(ORVALISX_VERSION_MAJOR) + "." +
                                        std::to_string(ORVALISX_VERSION_MINOR) + "." +
                                        std::to_string(ORVALISX_VERSION_PATCH));
  app.fallthrough();
  int digits = 0;
  app.add_option("--digits", digits, "Significant digits of printed reals (default: as many as read back exactly)")
      ->check(CLI::Range(1, 17));
  // The setting lasts for this run only: the demo runs the program inside itself.
  struct DigitsScope {
    int saved = set_significant_digits(0);
    ~DigitsScope() { set_significant_digits(saved); }
  } digits_scope;
  app.parse_complete_callback([&digits] { set_significant_digits(digits); });
  add_fft_commands(app, streams);
  add_fft_wisdom_command(app, streams);
  add_sort_command(app, streams);
  add_cipher_commands(app, streams);
  add_search_commands(app, streams);
  add_filter_command(app, streams);
  add_interp_command(app, streams);
  add_kalman_command(app, streams);
  add_fit_command(app, streams);
  add_demo_command(app, streams);

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::Success& done) {
    return app.exit(done, streams.out, streams.err);
  } catch (const CLI::ParseError& bad_usage) {
    app.exit(bad_usage, streams.out, streams.err);
    return kExitBadInput;
  } catch (const InputError& bad_input) {
    streams.err << "orvalisx: " << bad_input.what() << '\n';
    return kExitBadInput;
  } catch (const RuntimeError& error) {
    streams.err << "error " << error.number() << ": " << error.what() << '\n';
    return kExitFailure;
  } catch (const ComponentFailure& failure) {
    streams.err << "orvalisx: " << failure.what() << '\n';
    return kExitFailure;
  }
  return 0;
}

}  // namespace orvalisx::cli
