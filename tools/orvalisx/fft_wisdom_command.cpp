// orvalisx fft-wisdom: measures FFTW plans for the lengths given and writes them as a wisdom file.
#include <fftw3.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "frame/replace_file.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::cli {
namespace {

struct WisdomOptions {
  std::vector<int> lengths;
  bool patient = false;
  std::string output = "-";
};

struct FftwFree {
  void operator()(void* p) const { fftw_free(p); }
};

/// Plans every problem a transform of n points gives Kestrum: in place,
/// forward and inverse, on data 16-byte aligned and on data 8 bytes off (a
/// host's array may start at either; CFFT's working array is aligned).
void plan_length(int n, unsigned flags) {
  std::unique_ptr<double, FftwFree> buffer(static_cast<double*>(fftw_malloc(sizeof(fftw_complex) * (std::size_t(n) + 1))));
  if (buffer == nullptr) throw ComponentFailure("fft-wisdom: no memory for " + std::to_string(n) + " points");
  for (double* start : {buffer.get(), buffer.get() + 1}) {
    auto* data = reinterpret_cast<fftw_complex*>(start);
    for (int sign : {FFTW_FORWARD, FFTW_BACKWARD}) {
      fftw_plan plan = fftw_plan_dft_1d(n, data, data, sign, flags);
      if (plan == nullptr) throw ComponentFailure("fft-wisdom: FFTW cannot plan " + std::to_string(n) + " points");
      fftw_destroy_plan(plan);
    }
  }
}

void write_wisdom(const std::string& text, const std::string& output, Streams& streams) {
  if (output == "-") {
    streams.out << text << std::flush;
    if (!streams.out) throw ComponentFailure(std::string("write error: ") + std::strerror(errno));
    return;
  }
  try {
    orvalisx::detail::replace_file(output, text);  // a failed write keeps the old wisdom
  } catch (const orvalisx::RuntimeError& failure) {
    // what() is the error's description, then ": " and the path with the system's reason.
    std::string_view reason = failure.what();
    reason.remove_prefix(std::min(reason.size(), failure.description().size() + 2));
    throw ComponentFailure("write error: " + std::string(reason));
  }
}

void run_fft_wisdom(const WisdomOptions& options, Streams& streams) {
  unsigned flags = options.patient ? FFTW_PATIENT : FFTW_MEASURE;
  for (int n : options.lengths) plan_length(n, flags);
  std::unique_ptr<char, FftwFree> text(fftw_export_wisdom_to_string());
  if (text == nullptr) throw ComponentFailure("fft-wisdom: FFTW gave no wisdom");
  write_wisdom(text.get(), options.output, streams);
}

}  // namespace

void add_fft_wisdom_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<WisdomOptions>();
  CLI::App* command = app.add_subcommand(
      "fft-wisdom", "Measure FFTW plans for the lengths given and write them as wisdom for ORVALISX_FFTW_WISDOM.");
  command->add_option("lengths", options->lengths, "Numbers of points, 1 to 1073741823")
      ->required()
      ->check(CLI::Range(1, 1073741823));
  command->add_flag("--patient", options->patient, "Plan with FFTW_PATIENT (slower to make, often faster to run)");
  command->add_option("-o,--output", options->output, "The wisdom file to write; '-' or none for standard output");
  command->footer(
      "Point ORVALISX_FFTW_WISDOM at the file: FFTX then runs these lengths on the measured plans from their "
      "first call. Wisdom holds for this machine and this FFTW build only.");
  command->callback([options, &streams] { run_fft_wisdom(*options, streams); });
}

}  // namespace orvalisx::cli
