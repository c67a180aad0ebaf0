// orvalisx filter iir|fir|bands|track: SigProcX's streaming filters, one output line per input line.
#include <CLI/CLI.hpp>

#include <functional>
#include <memory>

#include "command_line.hpp"
#include "face_checks.hpp"
#include "number_columns.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/sigprocx.hpp"
#include "output.hpp"

namespace orvalisx::cli {
namespace {

struct FilterOptions {
  std::string file = "-";
  double cutoff = 0.0;
  double rate = 0.0;
  std::string weights_file;
  Long low_kernel = 0;
  Long high_kernel = 0;
  double alpha = 0.0;
  double beta = 0.0;
  InputLayout layout;
  OutputOptions output;
};

// Each sample line gives one output line (a JSON object with --json), written
// and flushed at once, so that the filter works at the end of a pipe that never closes (tail -f).
void stream_samples(const FilterOptions& options, Streams& streams, const std::vector<std::string>& names,
                    const std::function<std::vector<Cell>(double)>& step) {
  Input input(options.file, streams.in);
  RowReader<double> reader(input.stream(), input.name(), options.layout);
  reader.names();
  TableWriter writer(streams, options.output, names, true);
  std::vector<double> row;
  while (reader.next(row)) {
    if (row.size() != 1) reader.fail(std::to_string(row.size()) + " numbers where one sample is expected");
    writer.row(step(row[0]));
  }
}

void run_iir(const FilterOptions& options, Streams& streams) {
  // Rates and gains outside their ranges are refused before the first sample: the filters would diverge.
  require(faces::Rule::sample_rate, "--rate", options.rate);
  require(faces::Rule::cutoff, "--cutoff", options.cutoff, options.rate);
  SigProcX filter;
  filter.InitNew();
  Boolean init = True;
  stream_samples(options, streams, {"lowpass", "highpass"}, [&](double x) {
    Double lowpass = 0.0;
    Double highpass = 0.0;
    Long failure = filter.IIR_Filter(init, x, options.cutoff, options.rate, lowpass, highpass);
    if (failure != 0) raise_error(failure);
    init = False;
    return std::vector<Cell>{lowpass, highpass};
  });
}

std::vector<double> read_weights(const std::string& path, std::istream& standard_input) {
  Input input(path, standard_input);
  RowReader<double> reader(input.stream(), input.name());
  std::vector<double> weights;
  for (std::vector<double> row; reader.next(row);) weights.insert(weights.end(), row.begin(), row.end());
  return weights;
}

void run_fir(const FilterOptions& options, Streams& streams) {
  if (options.weights_file == "-" && (options.file.empty() || options.file == "-")) {
    throw InputError("--weights: standard input carries the samples; name a file");
  }
  std::vector<double> weights = read_weights(options.weights_file, streams.in);
  require(faces::Rule::fir_weights, "--weights " + shown_name(options.weights_file),
          static_cast<double>(weights.size()));
  SigProcX filter;
  filter.InitNew();
  Double output = 0.0;
  auto count = static_cast<Long>(weights.size());
  const Double& first = weights.front();
  filter.FIR_Filter(True, 0.0, count, first, output);
  stream_samples(options, streams, {"output"}, [&](double x) {
    filter.FIR_Filter(False, x, count, first, output);
    return std::vector<Cell>{output};
  });
}

void run_bands(const FilterOptions& options, Streams& streams) {
  require(faces::Rule::smoothing_length, "--low-kernel", options.low_kernel);
  require(faces::Rule::smoothing_length, "--high-kernel", options.high_kernel);
  SigProcX split;
  split.InitNew();
  split.Low_pass_kernal(options.low_kernel);
  split.High_pass_kernal(options.high_kernel);
  stream_samples(options, streams, {"low", "middle", "high"}, [&](double x) {
    Double low = 0.0;
    Double middle = 0.0;
    Double high = 0.0;
    split.Data(x, low, middle, high);
    return std::vector<Cell>{low, middle, high};
  });
}

void run_track(const FilterOptions& options, Streams& streams) {
  require(faces::Rule::tracker_gain, "--alpha", options.alpha);
  require(faces::Rule::tracker_gain, "--beta", options.beta);
  SigProcX tracker;
  tracker.InitNew();
  tracker.Alpha_Gain(options.alpha);
  tracker.Beta_Gain(options.beta);
  stream_samples(options, streams, {"estimate", "rate"}, [&](double x) {
    Double estimate = 0.0;
    Double rate = 0.0;
    tracker.alpha_beta(x, estimate, rate);
    return std::vector<Cell>{estimate, rate};
  });
}

CLI::App* add_filter(CLI::App& filter, const std::shared_ptr<FilterOptions>& options, const char* name,
                     const std::string& description) {
  CLI::App* command = filter.add_subcommand(name, description);
  command->add_option("file", options->file, "Samples, one per line; '-' or none for standard input");
  add_columns_option(*command, options->layout, 1, 1, "the samples");
  add_layout_options(*command, options->layout, options->output);
  add_output_options(*command, options->output);
  return command;
}

}  // namespace

void add_filter_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<FilterOptions>();
  CLI::App* filter = app.add_subcommand("filter", "Filter samples as they arrive, one per line (SigProcX).");
  filter->require_subcommand(1);
  filter->footer("Each input line gives its output line at once, so the filters work at the end of 'tail -f';\n"
                 "with --json each output line is one JSON object (JSON Lines).");

  CLI::App* iir = add_filter(*filter, options, "iir",
                             "First-order recursive low-pass; prints low-pass and high-pass (input minus low-pass).");
  iir->add_option("--cutoff", options->cutoff, "Cut-off frequency, above 0 and below half of --rate")
      ->required();
  iir->add_option("--rate", options->rate, "Sampling frequency (above 0), in the unit of --cutoff")->required();
  iir->callback([options, &streams] { run_iir(*options, streams); });

  CLI::App* fir = add_filter(*filter, options, "fir",
                             "Symmetric FIR filter from n frequency weights (n = 1, 2, 4, ... " +
                                 std::to_string(faces::kMaxFirWeights) +
                                 "); prints the output, 0 until 2n samples have arrived.");
  fir->add_option("--weights", options->weights_file, "File of the n frequency weights")->required();
  fir->callback([options, &streams] { run_fir(*options, streams); });

  CLI::App* bands = add_filter(*filter, options, "bands",
                               "Three-band split by two exponential smoothers; prints low, middle and high bands.");
  bands->add_option("--low-kernel", options->low_kernel, "Smoothing length of the slow band, 0 or more (default 0)");
  bands->add_option("--high-kernel", options->high_kernel, "Smoothing length of the fast band, 0 or more (default 0)");
  bands->callback([options, &streams] { run_bands(*options, streams); });

  CLI::App* track = add_filter(*filter, options, "track",
                               "Alpha-beta tracker; prints the estimate and the rate per sample.");
  track->add_option("--alpha", options->alpha, "Position gain, above 0 and below 2")->required();
  track->add_option("--beta", options->beta, "Rate gain, above 0 and below 2")->required();
  track->callback([options, &streams] { run_track(*options, streams); });
}

}  // namespace orvalisx::cli
