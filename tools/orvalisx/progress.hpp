// A progress bar on standard error for long work: only on a terminal, and only once the work has taken a
// second.
#ifndef ORVALISX_TOOLS_ORVALISX_PROGRESS_HPP_
#define ORVALISX_TOOLS_ORVALISX_PROGRESS_HPP_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "command_line.hpp"

namespace orvalisx::cli {

/// Shows "what: [####    ] 40% 12.5 MB of 31 MB, 9.1 MB/s, 2 s left" on the
/// last line of standard error while work goes on. It draws nothing unless
/// standard error is the program's own and a terminal, and nothing before the
/// work has run for a second (ORVALISX_PROGRESS_DELAY seconds, if set), so
/// pipes, logs and quick runs never see it. The line is cleared when done.
class Progress {
 public:
  /// total 0: the amount of work is not known (a rate without a bar).
  Progress(Streams& streams, std::string what, std::uint64_t total, bool bytes);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void advance(std::uint64_t amount);

  /// Whether anything is drawn at all: standard error is the program's own terminal.
  bool enabled() const { return enabled_; }
  /// When the work has run for the progress delay: nothing shows before.
  std::chrono::steady_clock::time_point shows_from() const { return start_ + delay_; }
  /// Where the line is drawn.
  std::ostream& stream() { return streams_.err; }
  /// Draws a whole line ("\r\x1b[K..."), cleared like the bar when done.
  void show(const std::string& line);

 private:
  void draw();
  std::string amount_text(double amount) const;

  Streams& streams_;
  std::string what_;
  std::uint64_t total_;
  bool bytes_;
  bool enabled_;
  bool shown_ = false;
  std::uint64_t done_ = 0;
  std::uint32_t calls_ = 0;
  std::chrono::steady_clock::duration delay_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

/// "[#########               ] 37%": a bar of percent out of 100.
std::string bar_text(int percent);

/// The seconds the environment variable name sets (a number from 0 to 10^6), if it does.
std::optional<double> seconds_from_environment(const char* name);

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_PROGRESS_HPP_
