// The live bar of one library call: the estimate from a timed sample, and the display thread that redraws it.
#include "call_display.hpp"

#include <cmath>
#include <cstdio>

namespace orvalisx::cli {

namespace {

using Clock = CallDisplay::Clock;
constexpr auto kRedrawPeriod = std::chrono::milliseconds(200);

double cost(double n) { return n * std::log2(std::max(n, 2.0)); }

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, " %.1f s", seconds);
  return text;
}

std::string rate_text(double per_second) {
  char text[32];
  if (per_second >= 1e6) {
    std::snprintf(text, sizeof text, "%.1f M/s", per_second / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f/s", per_second);
  }
  return text;
}

}  // namespace

double scaled_estimate(double sample_seconds, std::uint64_t sample, std::uint64_t count) {
  return sample_seconds * cost(static_cast<double>(count)) / cost(static_cast<double>(sample));
}

CallDisplay::CallDisplay(Progress& progress, std::string what, std::uint64_t count,
                         std::optional<double> estimate_seconds)
    : progress_(progress),
      err_(progress.stream()),
      what_(std::move(what)),
      count_(count),
      estimate_(estimate_seconds),
      start_(Clock::now().time_since_epoch().count()) {
  if (!progress_.enabled()) return;
  Clock::time_point start{Clock::duration(start_.load())};
  Clock::time_point first = progress_.shows_from();
  // Past the delay already (a long read, or no delay): the first line is drawn
  // here, so that it shows however soon the call returns.
  if (start >= first) {
    progress_.show(line(start, false));
    first = start + kRedrawPeriod;
  }
  thread_ = std::jthread([this, first](const std::stop_token& stop) { redraw(stop, first); });
}

void CallDisplay::finish() {
  if (!thread_.joinable()) return;
  if (auto hold = seconds_from_environment("ORVALISX_PROGRESS_HOLD")) {
    std::this_thread::sleep_for(std::chrono::duration<double>(*hold));
  }
  thread_.request_stop();
  thread_.join();
  Clock::time_point now = Clock::now();
  if (now >= progress_.shows_from()) progress_.show(line(now, true));
}

void CallDisplay::redraw(const std::stop_token& stop, Clock::time_point first) {
  std::unique_lock lock(mutex_);
  for (Clock::time_point next = first;; next = Clock::now() + kRedrawPeriod) {
    wake_.wait_until(lock, stop, next, [] { return false; });
    if (stop.stop_requested()) return;
    err_ << line(Clock::now(), false) << std::flush;
  }
}

std::string CallDisplay::line(Clock::time_point now, bool done) const {
  double seconds = std::chrono::duration<double>(now - Clock::time_point{Clock::duration(start_.load())}).count();
  std::string text = "\r\x1b[K" + what_ + ": ";
  if (done) {
    text += bar_text(100) + seconds_text(seconds);
    if (seconds > 0) text += ", " + rate_text(static_cast<double>(count_) / seconds);
    return text;
  }
  if (!estimate_) return text + seconds_text(seconds).substr(1);
  double estimate = *estimate_;
  // The call tells nothing of its progress: past the estimate the bar waits at 99% until it returns.
  int percent = seconds < estimate ? std::min(99, static_cast<int>(100 * seconds / estimate)) : 99;
  text += bar_text(percent) + seconds_text(seconds);
  if (estimate > 0) text += ", ~" + rate_text(static_cast<double>(count_) / estimate);
  if (seconds < estimate) {
    text += ", ~" + std::to_string(static_cast<long>(std::ceil(estimate - seconds))) + " s left";
  } else {
    text += ", finishing";
  }
  return text;
}

}  // namespace orvalisx::cli
