// orvalisx fft / ifft: FFTX transforms of one column (real) or two (real, imaginary).
#include <CLI/CLI.hpp>

#include <cmath>
#include <limits>
#include <memory>

#include "call_display.hpp"
#include "command_line.hpp"
#include "face_checks.hpp"
#include "number_columns.hpp"
#include "orvalisx/fftx.hpp"
#include "output.hpp"
#include "progress.hpp"

namespace orvalisx::cli {
namespace {

struct FftOptions {
  std::string file = "-";
  bool welch = false;
  bool scale = false;
  double rate = 0.0;
  bool rate_given = false;  // a frequency column
  bool half = false;
  bool polar = false;
  InputLayout layout;
  OutputOptions output;
};

// The frequency of bin k of n at the given sampling rate, numbered as numpy's
// fftfreq does: bins above the middle are the negative frequencies (k - n).
double bin_frequency(std::size_t k, std::size_t n, double rate, bool half) {
  double index = (half || k <= (n - 1) / 2) ? static_cast<double>(k) : static_cast<double>(k) - static_cast<double>(n);
  return index * rate / static_cast<double>(n);
}

void run_fft(const FftOptions& options, bool forward, Streams& streams) {
  if (options.rate_given) require(faces::Rule::sample_rate, "--rate", options.rate);
  Input input(options.file, streams.in);
  Progress progress(streams, "reading " + input.name(), input.size(), true);
  Table<double> table = read_table<double>(input.stream(), input.name(), {1, 2}, options.layout, &progress);
  if (table.rows > static_cast<std::size_t>(faces::kMaxTransformPoints)) {
    throw InputError(input.name() + " holds more points than one transform takes");
  }
  if (options.half && table.columns == 2) throw InputError("--half takes a real input: one column, not two");
  // The window's weights 1 - ((i - h) / h)^2, h = (n - 1) / 2, are 0/0 over one point.
  if (options.welch && table.rows == 1)
    throw InputError("--welch: the Welch window needs 2 points or more; " + input.name() + " has 1");
  // Real parts and imaginary parts apart, as CFFT and ICFFT take them.
  std::vector<Double> real(table.rows);
  std::vector<Double> imaginary(table.rows, 0.0);
  for (std::size_t i = 0; i < table.rows; ++i) {
    real[i] = table.at(i, 0);
    if (table.columns == 2) imaginary[i] = table.at(i, 1);
  }

  FFTX transform;
  transform.InitNew();
  transform.Window_Welch(options.welch ? True : False);
  auto transform_parts = [&](std::vector<Double>& re, std::vector<Double>& im) -> Long {
    auto n = static_cast<Long>(re.size());
    if (forward) return transform.CFFT(std::span(re), std::span(im), n);
    if (options.scale) return transform.ICFFT(std::span(re), std::span(im), n);
    // IFFT works on interleaved pairs and leaves the result unscaled.
    std::vector<Double> pairs(2 * re.size());
    for (std::size_t i = 0; i < re.size(); ++i) {
      pairs[2 * i] = re[i];
      pairs[2 * i + 1] = im[i];
    }
    Long pairs_status = transform.IFFT(std::span(pairs), n);
    for (std::size_t i = 0; i < re.size(); ++i) {
      re[i] = pairs[2 * i];
      im[i] = pairs[2 * i + 1];
    }
    return pairs_status;
  };
  Long status = run_with_display(
      progress, "transforming " + std::to_string(table.rows) + (table.rows == 1 ? " point" : " points"), table.rows, 1,
      [&](std::size_t sample) {
        return [&, re = evenly_spaced(real, 1, sample), im = evenly_spaced(imaginary, 1, sample)]() mutable {
          transform_parts(re, im);
        };
      },
      [&] { return transform_parts(real, imaginary); });
  if (status != 0) {
    throw ComponentFailure(std::string(forward ? "fft" : "ifft") + ": the transform failed (status " +
                               std::to_string(status) + ")",
                           status);
  }

  std::vector<std::string> names;
  if (options.rate_given) names.emplace_back("frequency");
  names.emplace_back(options.polar ? "magnitude" : "re");
  names.emplace_back(options.polar ? "phase" : "im");
  TableWriter writer(streams, options.output, names, false);
  std::size_t bins = options.half ? table.rows / 2 + 1 : table.rows;
  std::vector<Cell> row;
  for (std::size_t k = 0; k < bins && k < table.rows; ++k) {
    row.clear();
    if (options.rate_given) row.emplace_back(bin_frequency(k, table.rows, options.rate, options.half));
    if (options.polar) {
      row.emplace_back(std::hypot(real[k], imaginary[k]));
      row.emplace_back(std::atan2(imaginary[k], real[k]));
    } else {
      row.emplace_back(real[k]);
      row.emplace_back(imaginary[k]);
    }
    writer.row(row);
  }
  writer.finish();
}

void add_transform_command(CLI::App& app, Streams& streams, bool forward) {
  auto options = std::make_shared<FftOptions>();
  CLI::Option* rate = nullptr;
  CLI::App* command =
      forward ? app.add_subcommand("fft", "Discrete Fourier transform, exp(-2 pi i jk/n), of any length (FFTX).")
              : app.add_subcommand("ifft", "Inverse transform, exp(+2 pi i jk/n); unscaled unless --scale (FFTX).");
  command->add_option("file", options->file, "One column (real) or two (real, imaginary); '-' or none for standard input");
  if (forward) {
    command->add_flag("--welch", options->welch, "Window the data with the Welch window first");
    rate = command->add_option("--rate", options->rate,
                        "Sampling rate: print each bin's frequency first (bins above n/2 are negative, as numpy's "
                        "fftfreq)")
        ->type_name("HZ");
    command->add_flag("--half", options->half, "Print only the n/2+1 bins of non-negative frequency (real input)");
    command->add_flag("--polar", options->polar, "Print magnitude and phase (radians) instead of real and imaginary");
  } else {
    command->add_flag("--scale", options->scale, "Divide by the number of points, so that ifft undoes fft");
  }
  add_columns_option(*command, options->layout, 1, 2, "the real part [, the imaginary part]");
  add_layout_options(*command, options->layout, options->output);
  add_output_options(*command, options->output);
  command->footer(forward ? "Prints per bin [frequency] and the real and imaginary part (or magnitude and phase)."
                          : "Prints two columns: the real and the imaginary part of each point.");
  command->callback([options, forward, rate, &streams] {
    options->rate_given = rate != nullptr && rate->count() > 0;
    run_fft(*options, forward, streams);
  });
}

}  // namespace

void add_fft_commands(CLI::App& app, Streams& streams) {
  add_transform_command(app, streams, true);
  add_transform_command(app, streams, false);
}

}  // namespace orvalisx::cli
