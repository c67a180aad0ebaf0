// What every subcommand of the orvalisx program shares: its streams, its failures, its inputs.
#ifndef ORVALISX_TOOLS_ORVALISX_COMMAND_LINE_HPP_
#define ORVALISX_TOOLS_ORVALISX_COMMAND_LINE_HPP_

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace orvalisx::cli {

/// Exit statuses: 1 for a component's failure, 2 for bad input or usage.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadInput = 2;

/// The streams one run of the program reads and writes; the demo runs
/// subcommands with its own.
struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

/// Input that cannot be used: an unreadable file, a bad number, a bad option
/// value. The message is complete; the program exits with status 2.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A component that finished without a result (a status, a refused key);
/// the message is complete; the program exits with status 1. With --json the
/// failure is printed as the report (if any) with "status" and "error" added.
class ComponentFailure : public std::runtime_error {
 public:
  explicit ComponentFailure(const std::string& message, std::optional<std::int32_t> status = std::nullopt,
                            nlohmann::ordered_json report = nlohmann::ordered_json::object())
      : std::runtime_error(message), status(status), report(std::move(report)) {}
  std::optional<std::int32_t> status;
  nlohmann::ordered_json report;
};

/// The program itself ran out of a resource (memory for a line too long to
/// hold); the message is complete; the program exits with status 1.
class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A named input: the file given on the command line, or standard input for "-".
class Input {
 public:
  Input(const std::string& path, std::istream& standard_input);
  std::istream& stream() { return *stream_; }
  const std::string& name() const { return name_; }
  /// The size in bytes when the input is a regular file, else 0.
  std::uint64_t size() const { return size_; }

 private:
  std::ifstream file_;
  std::istream* stream_;
  std::string name_;
  std::uint64_t size_ = 0;
};

/// Runs the program on args (without the program's name) and returns its exit status.
int run_orvalisx(const std::vector<std::string>& args, Streams streams);

// One function per subcommand file: each adds its subcommands to the program.
void add_fft_commands(CLI::App& app, Streams& streams);
void add_fft_wisdom_command(CLI::App& app, Streams& streams);
/// Tells the user once, on err, when the wisdom file ORVALISX_FFTW_WISDOM names was missing, not a regular
/// file or refused by FFTW at the run's transforms (the library only reports it).
void report_wisdom_file(std::ostream& err);
void add_sort_command(CLI::App& app, Streams& streams);
void add_cipher_commands(CLI::App& app, Streams& streams);
void add_search_commands(CLI::App& app, Streams& streams);
void add_filter_command(CLI::App& app, Streams& streams);
void add_interp_command(CLI::App& app, Streams& streams);
void add_kalman_command(CLI::App& app, Streams& streams);
void add_fit_command(CLI::App& app, Streams& streams);
void add_demo_command(CLI::App& app, Streams& streams);

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_COMMAND_LINE_HPP_
