// A live progress bar for one long library call that reports no progress of its own (a sort, a transform).
#ifndef ORVALISX_TOOLS_ORVALISX_CALL_DISPLAY_HPP_
#define ORVALISX_TOOLS_ORVALISX_CALL_DISPLAY_HPP_

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "progress.hpp"

namespace orvalisx::cli {

/// How many numbers a call is timed on before the call itself, to estimate its
/// length. A smaller sample misses what bounds a large call: a sort's parallel
/// paths (it would overestimate the sort several times over) and a transform's
/// memory traffic beyond the caches (it would underestimate it as much).
inline constexpr std::size_t kCalibrationSample = std::size_t{1} << 20;

/// The seconds a call over count elements should take when the same call over
/// sample elements took sample_seconds, its cost growing as n log n.
double scaled_estimate(double sample_seconds, std::uint64_t sample, std::uint64_t count);

/// While one library call runs on the calling thread, a display thread redraws
/// "sorting 2000000 numbers: [######                  ] 25% 0.4 s, ~1.3 M/s, ~2 s left"
/// on standard error. The share done is the elapsed time over an estimate, as
/// the call itself tells nothing: it stops at 99% ("finishing") when the call
/// outlasts its estimate, and the bar reaches 100% only once the call has
/// returned (finish). Where progress does not show (not a terminal) there is no
/// thread; on a terminal nothing is drawn before the progress delay has passed.
/// The display thread reads the start time and the estimate and writes to
/// standard error only, where the calling thread writes nothing meanwhile.
///
/// Two test hooks, unset in use, show the display thread's lines past a given
/// estimate without a slow call: ORVALISX_PROGRESS_ESTIMATE=S takes S seconds
/// as the estimate, and ORVALISX_PROGRESS_HOLD=S keeps the bar running S
/// seconds after the call has returned.
class CallDisplay {
 public:
  using Clock = std::chrono::steady_clock;
  /// No estimate: the elapsed time only.
  CallDisplay(Progress& progress, std::string what, std::uint64_t count, std::optional<double> estimate_seconds);
  /// Stops and joins the display thread (on an error path too); the last line stays for Progress to clear.
  ~CallDisplay() = default;
  CallDisplay(const CallDisplay&) = delete;
  CallDisplay& operator=(const CallDisplay&) = delete;

  /// The call has returned: joins the thread and, if the bar may show, draws it complete.
  void finish();

 private:
  std::string line(Clock::time_point now, bool done) const;
  void redraw(const std::stop_token& stop, Clock::time_point first);

  Progress& progress_;
  std::ostream& err_;
  const std::string what_;
  const std::uint64_t count_;
  const std::optional<double> estimate_;
  std::atomic<Clock::rep> start_;  // of the call, as ticks of Clock
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // declared last: stopped and joined before the rest goes
};

/// A copy of sample of the blocks of width values (a table's rows, or single
/// numbers) that values holds, picked evenly across them, in order.
template <class T>
std::vector<T> evenly_spaced(const std::vector<T>& values, std::size_t width, std::size_t sample) {
  std::size_t blocks = values.size() / width;
  std::vector<T> picked;
  picked.reserve(sample * width);
  for (std::size_t i = 0; i < sample; ++i) {
    auto first = values.begin() + static_cast<std::ptrdiff_t>(i * blocks / sample * width);
    picked.insert(picked.end(), first, first + static_cast<std::ptrdiff_t>(width));
  }
  return picked;
}

/// The seconds a call over count elements of width numbers each (numbers, or a
/// table's rows) should take, from timing the same member on a sample of them:
/// sample_call(m) returns a callable that runs it on a fresh copy of m of them.
/// That runs twice (the first run pays for what a first call pays once: opening
/// the kernels, a plan) and the second run's time is scaled. A sample that fails
/// leaves the estimate unknown; the call itself then raises what it raises.
template <class SampleCall>
std::optional<double> calibrated_estimate(std::uint64_t count, std::size_t width, SampleCall&& sample_call) {
  auto sample = static_cast<std::size_t>(
      std::min<std::uint64_t>(count, std::max<std::size_t>(1, kCalibrationSample / width)));
  try {
    sample_call(sample)();
    auto timed = sample_call(sample);
    auto begin = CallDisplay::Clock::now();
    timed();
    return scaled_estimate(std::chrono::duration<double>(CallDisplay::Clock::now() - begin).count(), sample, count);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

/// Runs call(), a library call over count elements of width numbers each, under
/// a CallDisplay; where progress shows, the estimate is calibrated first.
template <class SampleCall, class Call>
auto run_with_display(Progress& progress, std::string what, std::uint64_t count, std::size_t width,
                      SampleCall&& sample_call, Call&& call) {
  std::optional<double> estimate;
  if (progress.enabled() && count > 0) {
    estimate = seconds_from_environment("ORVALISX_PROGRESS_ESTIMATE");
    if (!estimate) estimate = calibrated_estimate(count, width, sample_call);
  }
  CallDisplay display(progress, std::move(what), count, estimate);
  auto result = call();
  display.finish();
  return result;
}

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_CALL_DISPLAY_HPP_
