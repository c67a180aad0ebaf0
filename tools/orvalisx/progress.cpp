// The progress bar: drawn on a terminal's standard error only, after a delay, at most five times a second.
#include "progress.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace orvalisx::cli {

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration progress_delay() {
  double seconds = seconds_from_environment("ORVALISX_PROGRESS_DELAY").value_or(1.0);
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

std::optional<double> seconds_from_environment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || !(value >= 0 && value < 1e6)) return std::nullopt;
  return value;
}

Progress::Progress(Streams& streams, std::string what, std::uint64_t total, bool bytes)
    : streams_(streams),
      what_(std::move(what)),
      total_(total),
      bytes_(bytes),
      enabled_(&streams.err == &std::cerr && ::isatty(STDERR_FILENO) == 1),
      delay_(progress_delay()),
      start_(Clock::now()),
      last_draw_(start_ - std::chrono::seconds(1)) {}

Progress::~Progress() {
  if (shown_) streams_.err << "\r\x1b[K" << std::flush;
}

void Progress::advance(std::uint64_t amount) {
  done_ += amount;
  // The clock is read once per 256 steps: reading a line must stay cheap.
  if (!enabled_ || (++calls_ & 0xff) != 0) return;
  Clock::time_point now = Clock::now();
  if (now - start_ < delay_ || now - last_draw_ < std::chrono::milliseconds(200)) return;
  last_draw_ = now;
  draw();
}

void Progress::show(const std::string& line) {
  streams_.err << line << std::flush;
  shown_ = true;
}

std::string bar_text(int percent) {
  constexpr int kWidth = 24;
  int filled = percent * kWidth / 100;
  std::string text = "[";
  text.append(static_cast<std::size_t>(filled), '#').append(static_cast<std::size_t>(kWidth - filled), ' ');
  return text + "] " + std::to_string(percent) + "%";
}

std::string Progress::amount_text(double amount) const {
  char text[32];
  if (bytes_) {
    std::snprintf(text, sizeof text, "%.1f MB", amount / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f", amount);
  }
  return text;
}

void Progress::draw() {
  double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
  std::string line = "\r\x1b[K" + what_ + ": ";
  if (total_ > 0) {
    double fraction = std::min(1.0, static_cast<double>(done_) / static_cast<double>(total_));
    line += bar_text(static_cast<int>(fraction * 100)) + " ";
    line += amount_text(static_cast<double>(done_)) + " of " + amount_text(static_cast<double>(total_));
  } else {
    line += amount_text(static_cast<double>(done_));
  }
  line += ", " + amount_text(rate) + (bytes_ ? "/s" : " per second");
  if (total_ > done_ && rate > 0) {
    line += ", " + std::to_string(static_cast<long>(std::ceil(static_cast<double>(total_ - done_) / rate))) +
            " s left";
  }
  show(line);
}

}  // namespace orvalisx::cli
