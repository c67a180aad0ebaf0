// The program's driver: the subcommands, and how failures become messages and exit statuses.
#include "command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>

#include "help_format.hpp"
#include "number_columns.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/version.h"
#include "output.hpp"

namespace orvalisx::cli {

namespace {

// The size of a regular file (for a progress bar), else 0.
std::uint64_t regular_file_size(const std::filesystem::path& path) {
  std::error_code failed;
  if (!std::filesystem::is_regular_file(path, failed)) return 0;
  std::uintmax_t size = std::filesystem::file_size(path, failed);
  return failed ? 0 : size;
}

}  // namespace

Input::Input(const std::string& path, std::istream& standard_input) {
  if (path.empty() || path == "-") {
    stream_ = &standard_input;
    name_ = "standard input";
    if (&standard_input == &std::cin) size_ = regular_file_size("/dev/stdin");
    return;
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw InputError("'" + shown_name(path) + "' is a directory");
  file_.open(path);
  if (!file_) throw InputError("cannot open '" + shown_name(path) + "': " + std::strerror(errno));
  size_ = regular_file_size(path);
  stream_ = &file_;
  name_ = shown_name(path);
}

namespace {

// The subcommands' names, for messages: "fft, ifft, sort, ...".
std::string command_list(const CLI::App& app) {
  std::string list;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    list += (list.empty() ? "" : ", ") + command->get_name();
  }
  return list;
}

// The number of single-character edits (insert, delete, replace, swap two neighbours) between a and b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The option that --name, --name=value, -k or -k3 names, in command or in a command above it (whose options
// it takes too), or nullptr.
const CLI::Option* find_option(const CLI::App* command, const std::string& name) {
  for (; command != nullptr; command = command->get_parent()) {
    if (const CLI::Option* option = command->get_option_no_throw(name)) return option;
  }
  return nullptr;
}

// Refuses an option that command does not take, naming it and the nearest one it does take. Returns whether
// the option takes the next argument as its value.
bool check_option(const CLI::App* command, const std::string& arg, const std::string& path) {
  const bool long_name = arg.starts_with("--");
  const std::string name = long_name ? arg.substr(0, arg.find('=')) : arg.substr(0, 2);
  if (const CLI::Option* option = find_option(command, name)) {
    const bool value_attached = long_name ? name.size() < arg.size() : arg.size() > 2;
    return !value_attached && option->get_expected_min() > 0;
  }
  // The nearest long name within a third of the name's length (one edit at least); a letter alone has no near
  // one.
  std::string nearest;
  std::size_t best = long_name ? std::max<std::size_t>(1, (name.size() - 2) / 3) + 1 : 0;
  for (const CLI::App* level = command; level != nullptr && best > 0; level = level->get_parent()) {
    for (const CLI::Option* option : level->get_options()) {
      std::vector<std::string> names;
      for (const std::string& lname : option->get_lnames()) names.push_back("--" + lname);
      for (const std::string& candidate : names) {
        std::size_t distance = edit_distance(name, candidate);
        if (distance < best) {
          best = distance;
          nearest = candidate;
        }
      }
    }
  }
  std::string where = path.empty() ? "orvalisx" : "orvalisx " + path;
  throw InputError("unknown option '" + shown_token(name) + "' for '" + where + "'" +
                   (nearest.empty() ? "; see '" + where + " --help'" : "; did you mean '" + nearest + "'?"));
}

// Whether arg names an option: a dash and more ("-" alone is standard input). A value that starts with a dash
// (--from -1) follows its option and is passed over with it.
bool is_option(const std::string& arg) { return arg.size() > 1 && arg.front() == '-'; }

// Checks the options given to a command that takes no further command.
void check_options(const CLI::App& command, const std::vector<std::string>& args, std::size_t first,
                   const std::string& path) {
  for (std::size_t i = first; i < args.size() && args[i] != "--"; ++i) {
    if (is_option(args[i]) && check_option(&command, args[i], path)) ++i;
  }
}

// Names the unknown or missing subcommand before the parser does, with the list to choose from, and an
// unknown option with the nearest one the command takes.
void check_command_names(const CLI::App& app, const std::vector<std::string>& args, std::size_t first,
                         const std::string& path) {
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return;
    if (is_option(arg)) {
      if (arg == "--help" || arg == "-h" || arg == "--version") return;
      if (check_option(&app, arg, path)) ++i;
      continue;
    }
    const CLI::App* command = nullptr;
    for (const CLI::App* candidate : app.get_subcommands([](const CLI::App*) { return true; })) {
      if (candidate->check_name(arg)) command = candidate;
    }
    if (command == nullptr) {
      throw InputError("unknown command '" + (path.empty() ? "" : path + " ") + shown_token(arg) +
                       "'; the commands are: " + command_list(app));
    }
    const std::string command_path = (path.empty() ? "" : path + " ") + arg;
    if (!command->get_subcommands([](const CLI::App*) { return true; }).empty()) {
      check_command_names(*command, args, i + 1, command_path);
    } else {
      check_options(*command, args, i + 1, command_path);
    }
    return;
  }
  throw InputError("name a command" + (path.empty() ? std::string() : " after '" + path + "'") + ": " +
                   command_list(app));
}

// CLI11's messages quote arguments whole: long or binary ones are shortened and escaped.
std::string sanitized(std::string message, const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    std::string shown = shown_token(arg);
    if (shown == arg || arg.empty()) continue;
    for (std::size_t at = message.find(arg); at != std::string::npos; at = message.find(arg, at + shown.size())) {
      message.replace(at, arg.size(), shown);
    }
  }
  return message;
}

bool json_requested(const std::vector<std::string>& args) {
  auto end = std::find(args.begin(), args.end(), "--");
  return std::find(args.begin(), end, "--json") != end;
}

// Reports a failure: the message on standard error and, with --json, one JSON
// document on standard output. Returns the exit status.
int report_failure(Streams& streams, bool json, const std::string& message, int exit_status,
                   std::optional<std::int32_t> status = std::nullopt, Json report = Json::object(),
                   std::optional<int> error_number = std::nullopt) {
  streams.err << message << '\n' << std::flush;
  if (json) {
    report["status"] = status ? Json(*status) : Json(nullptr);
    report["error"] = message;
    if (error_number) report["error_number"] = *error_number;
    // One line: it also ends the JSON Lines of a streaming filter.
    try {
      write_text(streams, json_text(report, true));
    } catch (const WriteError& error) {
      streams.err << "orvalisx: " << error.what() << '\n';
      return kExitFailure;
    }
  }
  return exit_status;
}

}  // namespace

int run_orvalisx(const std::vector<std::string>& args, Streams streams) {
  CLI::App app{"orvalisx: the OrvalisX numerical components from the shell.\n"
               "Numbers come in columns separated by blanks or commas; '#' starts a comment.",
               "orvalisx"};
  // Subcommands take the formatter the program has when they are added.
  app.formatter(std::make_shared<HelpFormat>());
  app.require_subcommand(1);
  app.set_version_flag("--version", "orvalisx " + std::to_string(ORVALISX_VERSION_MAJOR) + "." +
                                        std::to_string(ORVALISX_VERSION_MINOR) + "." +
                                        std::to_string(ORVALISX_VERSION_PATCH));
  app.fallthrough();
  RealFormat format;
  CLI::Option* digits =
      app.add_option("--digits", format.digits,
                     "Significant digits of printed reals, 1 to 17: 99.9 with 2 is 1e+02 (default: "
                     "as many as read back exactly)")
          ->type_name("N")
          ->check(CLI::Range(1, 17));
  app.add_option("--decimals", format.decimals,
                 "Decimals of printed reals after the point, 0 to " + std::to_string(kMaxDecimals) +
                     ": 99.9 with 2 is 99.90")
      ->type_name("N")
      ->check(CLI::Range(0, kMaxDecimals))
      ->excludes(digits);
  // The setting lasts for this run only: the demo runs the program inside itself.
  struct FormatScope {
    RealFormat saved = set_real_format({});
    ~FormatScope() { set_real_format(saved); }
  } format_scope;
  app.parse_complete_callback([&format] { set_real_format(format); });
  app.footer("Every subcommand takes --json (a failure too is then a JSON object); those that read columns take\n"
             "--header, --skip N and --delimiter. Bad input exits 2, naming the file, line and column; a component's\n"
             "failure or a failed write to the output exits 1. Work that takes over a second (reading, a fit,\n"
             "a sort or transform) shows progress on standard error when that is a terminal, never in a pipe;\n"
             "a sort's or transform's rate and time left are estimated (~). ORVALISX_PROGRESS_DELAY=S waits S\n"
             "seconds instead of one. 'orvalisx SUBCOMMAND --help' tells the rest.");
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

  const bool json = json_requested(args);
  try {
    check_command_names(app, args, 0, "");
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
    // Everything written so far must have reached its destination, the last buffer included.
    streams.out.flush();
    if (!streams.out) throw WriteError(write_error_text(streams.out));
  } catch (const CLI::Success& done) {
    int status = app.exit(done, streams.out, streams.err);
    streams.out.flush();
    if (!streams.out) return report_failure(streams, false, "orvalisx: " + write_error_text(streams.out), kExitFailure);
    return status;
  } catch (const CLI::ParseError& bad_usage) {
    std::ostringstream out;
    std::ostringstream err;
    app.exit(bad_usage, out, err);
    std::string message = "orvalisx: " + sanitized(err.str() + out.str(), args);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return report_failure(streams, json, message, kExitBadInput);
  } catch (const WriteError& error) {
    return report_failure(streams, false, std::string("orvalisx: ") + error.what(), kExitFailure);
  } catch (const InputError& bad_input) {
    return report_failure(streams, json, std::string("orvalisx: ") + bad_input.what(), kExitBadInput);
  } catch (const RuntimeError& error) {
    return report_failure(streams, json, "error " + std::to_string(error.number()) + ": " + error.what(),
                          kExitFailure, std::nullopt, Json::object(), error.number());
  } catch (const ComponentFailure& failure) {
    return report_failure(streams, json, std::string("orvalisx: ") + failure.what(), kExitFailure, failure.status,
                          failure.report);
  } catch (const ResourceError& failure) {
    return report_failure(streams, json, std::string("orvalisx: ") + failure.what(), kExitFailure);
  } catch (const std::bad_alloc&) {
    return report_failure(streams, json, "orvalisx: out of memory", kExitFailure);
  }
  return 0;
}

}  // namespace orvalisx::cli
