// The planner policy from the environment, the wisdom files, and FFTW's planner calls.
#include "planner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "fft_threads.hpp"
#include "kestrum.h"

namespace kestrum {

namespace {

PlannerPolicy policy_from_environment() {
  const char* value = std::getenv("ORVALISX_FFT_PLANNER");
  if (value == nullptr) return PlannerPolicy::wisdom;
  if (std::strcmp(value, "estimate") == 0) return PlannerPolicy::estimate;
  if (std::strcmp(value, "measure") == 0) return PlannerPolicy::measure;
  return PlannerPolicy::wisdom;  // "wisdom", empty, or a value we do not know: the default
}

int fftw_sign(int32_t direction) { return direction == 2 ? FFTW_FORWARD : FFTW_BACKWARD; }

}  // namespace

PlannerPolicy planner_policy() {
  static const PlannerPolicy policy = policy_from_environment();
  return policy;
}

namespace {

std::atomic<int32_t> wisdom_file_status{KESTRUM_WISDOM_NOT_READ};

/// The text of the regular file at path, of at most KESTRUM_WISDOM_MAX_BYTES; nullopt
/// for anything else, or when it cannot be read. Opened without blocking, so
/// that a FIFO with no writer is refused at once rather than waited for.
std::optional<std::string> regular_file_text(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= KESTRUM_WISDOM_MAX_BYTES) {
    text.emplace();
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 ||
          text->size() + static_cast<std::size_t>(got) > static_cast<std::size_t>(KESTRUM_WISDOM_MAX_BYTES)) {
        text.reset();
        break;
      }
      text->append(chunk, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return text;
}

/// Imports the file named by ORVALISX_FFTW_WISDOM, if any, and says how it went.
int32_t import_wisdom_file() {
  const char* file = std::getenv("ORVALISX_FFTW_WISDOM");
  if (file == nullptr || *file == '\0') return KESTRUM_WISDOM_NOT_READ;
  std::optional<std::string> text = regular_file_text(file);
  if (!text) return KESTRUM_WISDOM_UNREADABLE;
  return fftw_import_wisdom_from_string(text->c_str()) != 0 ? KESTRUM_WISDOM_IMPORTED
                                                            : KESTRUM_WISDOM_REFUSED;
}

}  // namespace

void prepare_planner() {
  init_threads();
  if (planner_policy() == PlannerPolicy::estimate) return;
  fftw_import_system_wisdom();
  wisdom_file_status.store(import_wisdom_file(), std::memory_order_release);
}

int32_t wisdom_file() { return wisdom_file_status.load(std::memory_order_acquire); }

fftw_plan make_plan(const PlanKey& key, fftw_complex* data, unsigned flags) {
  plan_with_threads(key.threads);
  return fftw_plan_dft_1d(key.points, data, data, fftw_sign(key.direction), flags);
}

}  // namespace kestrum

extern "C" KESTRUM_API int32_t realft_wisdom_file(void) { return kestrum::wisdom_file(); }
