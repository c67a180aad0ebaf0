// orvalisx fft / ifft: FFTX transforms of one column (real) or two (real, imaginary).
#include <CLI/CLI.hpp>

#include <limits>
#include <memory>
#include <sstream>

#include "command_line.hpp"
#include "number_columns.hpp"
#include "orvalisx/fftx.hpp"

namespace orvalisx::cli {
namespace {

struct FftOptions {
  std::string file = "-";
  bool welch = false;
  bool scale = false;
};

void run_fft(const FftOptions& options, bool forward, Streams& streams) {
  Input input(options.file, streams.in);
  Table<double> table = read_table<double>(input.stream(), input.name(), {1, 2});
  if (table.rows > static_cast<std::size_t>(std::numeric_limits<Long>::max() / 2)) {
    throw InputError(input.name() + " holds more points than one transform takes");
  }
  auto count = static_cast<Long>(table.rows);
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
  Long status = 0;
  if (forward) {
    status = transform.CFFT(std::span(real), std::span(imaginary), count);
  } else if (options.scale) {
    status = transform.ICFFT(std::span(real), std::span(imaginary), count);
  } else {
    // IFFT works on interleaved pairs and leaves the result unscaled.
    std::vector<Double> pairs(2 * table.rows);
    for (std::size_t i = 0; i < table.rows; ++i) {
      pairs[2 * i] = real[i];
      pairs[2 * i + 1] = imaginary[i];
    }
    status = transform.IFFT(std::span(pairs), count);
    for (std::size_t i = 0; i < table.rows; ++i) {
      real[i] = pairs[2 * i];
      imaginary[i] = pairs[2 * i + 1];
    }
  }
  if (status != 0) {
    throw ComponentFailure(std::string(forward ? "fft" : "ifft") + ": the transform failed (status " +
                           std::to_string(status) + ")");
  }
  std::ostringstream text;
  for (std::size_t i = 0; i < table.rows; ++i) text << format_number(real[i]) << ' ' << format_number(imaginary[i]) << '\n';
  streams.out << text.str() << std::flush;
}

void add_transform_command(CLI::App& app, Streams& streams, bool forward) {
  auto options = std::make_shared<FftOptions>();
  CLI::App* command =
      forward ? app.add_subcommand("fft", "Discrete Fourier transform, exp(-2 pi i jk/n), of any length (FFTX).")
              : app.add_subcommand("ifft", "Inverse transform, exp(+2 pi i jk/n); unscaled unless --scale (FFTX).");
  command->add_option("file", options->file, "One column (real) or two (real, imaginary); '-' or none for standard input");
  if (forward) {
    command->add_flag("--welch", options->welch, "Window the data with the Welch window first");
  } else {
    command->add_flag("--scale", options->scale, "Divide by the number of points, so that ifft undoes fft");
  }
  command->footer("Prints two columns: the real and the imaginary part of each point.");
  command->callback([options, forward, &streams] { run_fft(*options, forward, streams); });
}

}  // namespace

void add_fft_commands(CLI::App& app, Streams& streams) {
  add_transform_command(app, streams, true);
  add_transform_command(app, streams, false);
}

}  // namespace orvalisx::cli
