// orvalisx fft-wisdom: measures FFTW plans for the lengths and thread counts given and writes them as a
// wisdom file, checks what a wisdom file holds, and tells the user once when the file ORVALISX_FFTW_WISDOM
// names was not taken.
#include <fcntl.h>
#include <fftw3.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "frame/replace_file.hpp"
#include "kestrum.h"
#include "orvalisx/error.hpp"
#include "orvalisx/face_rules.hpp"
#include "orvalisx/fftx.hpp"
#include "output.hpp"

namespace orvalisx::cli {
namespace {

struct WisdomOptions {
  std::vector<int> lengths;
  std::vector<int> threads;
  bool patient = false;
  std::string output = "-";
  std::string check;
};

struct FftwFree {
  void operator()(void* p) const { fftw_free(p); }
};

/// FFTW's threads, initialised before FFTW plans anything or reads wisdom, as
/// Kestrum does: a planner used before fftw_init_threads makes no threaded
/// plans and refuses wisdom made with threads.
void init_fftw_threads() {
  if (fftw_init_threads() == 0) throw ComponentFailure("fft-wisdom: FFTW's threads cannot be initialised");
}

/// The thread counts to plan for: one thread always, and those asked for.
std::vector<int> thread_counts(const std::vector<int>& asked) {
  std::vector<int> counts{1};
  counts.insert(counts.end(), asked.begin(), asked.end());
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

/// Calls plan(data, sign) for every problem a transform of n points gives
/// Kestrum: in place, forward and inverse, on data 16-byte aligned and on data
/// 8 bytes off (a host's array may start at either; CFFT's working array is
/// aligned). With allocate false the data is a small stand-in: plans made
/// from wisdom alone never touch their arrays.
template <class Plan>
void for_each_problem(int n, bool allocate, const Plan& plan) {
  const std::size_t points = allocate ? std::size_t(n) + 1 : 2;
  std::unique_ptr<double, FftwFree> buffer(static_cast<double*>(fftw_malloc(sizeof(fftw_complex) * points)));
  if (buffer == nullptr) throw ComponentFailure("fft-wisdom: no memory for " + std::to_string(n) + " points");
  for (double* start : {buffer.get(), buffer.get() + 1})
    for (int sign : {FFTW_FORWARD, FFTW_BACKWARD}) plan(reinterpret_cast<fftw_complex*>(start), sign);
}

void plan_length(int n, int threads, unsigned flags) {
  fftw_plan_with_nthreads(threads);
  for_each_problem(n, true, [&](fftw_complex* data, int sign) {
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, sign, flags);
    if (plan == nullptr)
      throw ComponentFailure("fft-wisdom: FFTW cannot plan " + std::to_string(n) + " points");
    fftw_destroy_plan(plan);
  });
}

/// Signals that would end the program while it writes the file are held
/// back for that time, and a file-size limit makes the write fail instead
/// of killing it (SIGXFSZ ignored), so that the file is either replaced
/// whole or left as it was, with no temporary file behind. A signal held
/// back ends the program, as it would have, once the write is over.
class WriteWindow {
 public:
  WriteWindow() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &held_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &file_size_);
  }
  ~WriteWindow() {
    ::sigaction(SIGXFSZ, &file_size_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &held_, nullptr);
  }
  WriteWindow(const WriteWindow&) = delete;
  WriteWindow& operator=(const WriteWindow&) = delete;

 private:
  sigset_t held_;
  struct sigaction file_size_ {};
};

void write_wisdom(const std::string& text, const std::string& output, Streams& streams) {
  if (output == "-") {
    streams.out << text << std::flush;
    if (!streams.out) throw ComponentFailure(std::string("write error: ") + std::strerror(errno));
    return;
  }
  try {
    WriteWindow window;
    orvalisx::detail::replace_file(output, text);  // a failed write keeps the old wisdom
  } catch (const orvalisx::RuntimeError& failure) {
    // what() is the error's description, then ": " and the path with the system's reason.
    std::string_view reason = failure.what();
    reason.remove_prefix(std::min(reason.size(), failure.description().size() + 2));
    throw ComponentFailure("write error: " + std::string(reason));
  }
}

void make_wisdom(const WisdomOptions& options, Streams& streams) {
  if (options.lengths.empty()) throw InputError("fft-wisdom: give the lengths to plan (or --check FILE)");
  init_fftw_threads();
  unsigned flags = options.patient ? FFTW_PATIENT : FFTW_MEASURE;
  for (int threads : thread_counts(options.threads))
    for (int n : options.lengths) plan_length(n, threads, flags);
  std::unique_ptr<char, FftwFree> text(fftw_export_wisdom_to_string());
  if (text == nullptr) throw ComponentFailure("fft-wisdom: FFTW gave no wisdom");
  write_wisdom(text.get(), options.output, streams);
}

/// Why the file at path cannot be read as wisdom (a regular file of at most
/// KESTRUM_WISDOM_MAX_BYTES, as Kestrum reads it); nullopt when it can.
std::optional<std::string> unreadable_because(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string(std::strerror(errno));
  struct stat status {};
  std::optional<std::string> reason;
  if (::fstat(fd, &status) != 0)
    reason = std::strerror(errno);
  else if (!S_ISREG(status.st_mode))
    reason = S_ISDIR(status.st_mode) ? "a directory" : "not a regular file";
  else if (status.st_size > KESTRUM_WISDOM_MAX_BYTES)
    reason = "larger than 64 MiB";
  ::close(fd);
  return reason;
}

/// The file's text, read as Kestrum reads it; InputError when it cannot be.
std::string wisdom_text(const std::string& path) {
  if (std::optional<std::string> reason = unreadable_because(path))
    throw InputError("fft-wisdom: cannot read '" + shown_name(path) + "': " + *reason);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  char chunk[4096];
  for (ssize_t got; fd >= 0 && (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw InputError("fft-wisdom: cannot read '" + shown_name(path) + "': " + std::strerror(error));
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  if (fd >= 0) ::close(fd);
  return text;
}

/// The lengths --check tries when none are given: the powers of two up to 2^26.
std::vector<int> powers_of_two() {
  std::vector<int> lengths;
  for (int n = 1; n <= (1 << 26); n *= 2) lengths.push_back(n);
  return lengths;
}

/// Which of the lengths and thread counts the file's wisdom holds plans for:
/// one line per length held, with the thread counts held for every problem
/// of the length (both directions, both alignments).
void check_wisdom(const WisdomOptions& options, Streams& streams) {
  const std::string text = wisdom_text(options.check);
  init_fftw_threads();
  if (fftw_import_wisdom_from_string(text.c_str()) == 0)
    throw InputError("fft-wisdom: FFTW refuses '" + shown_name(options.check) +
                     "': not wisdom, or made by another FFTW build");
  std::vector<int> counts = options.threads.empty()
                                ? std::vector<int>{1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64}
                                : thread_counts(options.threads);
  const std::vector<int> lengths = options.lengths.empty() ? powers_of_two() : options.lengths;
  streams.out << "# points and the thread counts whose plans '" << shown_name(options.check) << "' holds\n";
  std::size_t held_lengths = 0;
  for (int n : lengths) {
    std::string held;
    for (int threads : counts) {
      fftw_plan_with_nthreads(threads);
      bool all = true;
      for_each_problem(n, false, [&](fftw_complex* data, int sign) {
        fftw_plan plan = fftw_plan_dft_1d(n, data, data, sign, FFTW_WISDOM_ONLY | FFTW_MEASURE);
        all = all && plan != nullptr;
        if (plan != nullptr) fftw_destroy_plan(plan);
      });
      if (!all) continue;
      if (!held.empty()) held += ',';
      held += std::to_string(threads);
    }
    if (held.empty()) continue;
    ++held_lengths;
    streams.out << n << " threads " << held << '\n';
  }
  if (held_lengths == 0) streams.out << "# none of the lengths tried\n";
}

void run_fft_wisdom(const WisdomOptions& options, Streams& streams) {
  if (!options.check.empty()) return check_wisdom(options, streams);
  make_wisdom(options, streams);
}

}  // namespace

void report_wisdom_file(std::ostream& err) {
  const char* file = std::getenv("ORVALISX_FFTW_WISDOM");
  if (file == nullptr || *file == '\0') return;
  WisdomFile status = WisdomFile::not_read;
  try {
    status = orvalisx::fft_wisdom_file();
  } catch (const orvalisx::RuntimeError&) {
    return;  // no libkestrum: the transforms have said so
  }
  const std::string name = "'" + shown_name(file) + "'";
  if (status == WisdomFile::unreadable) {
    err << "orvalisx: ORVALISX_FFTW_WISDOM: cannot read " << name << ": "
        << unreadable_because(file).value_or("unreadable") << "; the transforms ran without it\n";
  } else if (status == WisdomFile::refused) {
    err << "orvalisx: ORVALISX_FFTW_WISDOM: FFTW refuses " << name
        << " (not wisdom, or made by another FFTW build); the transforms ran without it\n";
  }
}

void add_fft_wisdom_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<WisdomOptions>();
  CLI::App* command = app.add_subcommand(
      "fft-wisdom",
      "Measure FFTW plans for the lengths given and write them as wisdom for ORVALISX_FFTW_WISDOM.");
  command
      ->add_option("lengths", options->lengths,
                   "Numbers of points, 1 to " + std::to_string(faces::kMaxTransformPoints))
      ->check(CLI::Range(Long{1}, faces::kMaxTransformPoints));
  command
      ->add_option(
          "--threads", options->threads,
          "Thread counts to plan for as well, those the host allows (ORVALISX_THREADS); one thread is "
          "always planned")
      ->check(CLI::Range(Long{1}, faces::kMaxThreads));
  command->add_flag("--patient", options->patient,
                    "Plan with FFTW_PATIENT (slower to make, often faster to run)");
  command->add_option("-o,--output", options->output,
                      "The wisdom file to write; '-' or none for standard output");
  command->add_option(
      "--check", options->check,
      "Write nothing: tell which of the lengths (default: the powers of two to 2^26) and thread "
      "counts (default: 1 to 64) the wisdom in this file holds plans for");
  command->footer(
      "Point ORVALISX_FFTW_WISDOM at the file: FFTX then runs these lengths on the measured plans from their "
      "first call, at each thread count planned. Wisdom holds for this machine and this FFTW build only.");
  command->callback([options, &streams] { run_fft_wisdom(*options, streams); });
}

}  // namespace orvalisx::cli
