// orvalisx demo: runs each subcommand on the sample data and shows command lines and output.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <sstream>

#include "command_line.hpp"
#include "output.hpp"

namespace orvalisx::cli {
namespace {

namespace fs = std::filesystem;

// One command line of the demo: its arguments (data files named relative to the
// data directory, marked by a leading '@'), and a data file for standard input.
struct DemoStep {
  std::vector<std::string> args;
  std::string standard_input_file;
  std::string comment;
  std::size_t shown_lines = 0;  // 0: all of the output
};

struct DemoSection {
  std::string title;
  std::vector<DemoStep> steps;
};

std::vector<DemoSection> demo_sections() {
  return {
      {"FFTX: the spectrum of 8 samples of a cosine with 2 periods",
       {{{"--digits", "4", "fft", "@tone.txt"}, "", "4 at frequency 0 (the offset), 4 at 2 and at 6 (= -2)"},
        {{"--digits", "4", "fft", "--welch", "@tone.txt"}, "", "Welch window first", 3},
        {{"--digits", "4", "fft", "--rate", "8", "--half", "--polar", "@tone.txt"}, "",
         "frequency, magnitude and phase of the bins 0 to n/2"}}},
      {"SortX: sort a vector, and the rows of a table by a column",
       {{{"sort", "@numbers.txt"}, "", "ascending"},
        {{"sort", "--desc", "@numbers.txt"}, "", "descending"},
        {{"sort", "--column", "3", "--desc", "@planets.csv"}, "", "planets by mass (column 3), heaviest first"}}},
      {"LeastSqX: least-squares fits with standard deviations",
       {{{"--digits", "6", "fit", "--degree", "2", "@projectile.txt"}, "", "height = c0 + c1 t + c2 t^2"},
        {{"--digits", "6", "fit", "--model", "a*exp(-b*x) + c", "--start", "a=50,b=1,c=0", "@decay.txt"}, "",
         "decay to a background"}}},
      {"RootX: a root and an extremum of a formula",
       {{{"root", "--f", "cos(x) - x", "--from", "0", "--to", "1"}, "", "where cos x = x"},
        {{"extremum", "--f", "x^3 - 3*x", "--from", "-2", "--to", "0", "--xacc", "1e-9"}, "", "a local maximum"}}},
      {"SigProcX: filters that print each output as its sample arrives",
       {{{"--digits", "4", "filter", "iir", "--cutoff", "1", "--rate", "20", "@signal.txt"}, "",
         "low-pass and high-pass of a noisy sine", 6},
        {{"--digits", "4", "filter", "fir", "--weights", "@lowpass_weights.txt"}, "signal.txt",
         "4 taps: 0 until 8 samples have arrived", 10},
        {{"--digits", "4", "filter", "bands", "--low-kernel", "8", "--high-kernel", "2", "@signal.txt"}, "",
         "slow, middle and fast bands", 6},
        {{"--digits", "4", "filter", "track", "--alpha", "0.5", "--beta", "0.2", "@track.txt"}, "",
         "position and speed of a target moving 2 per sample", 0}}},
      {"SigProcX: interpolation through a calibration curve",
       {{{"interp", "--points", "@humidity_curve.txt"}, "readings.txt", "parabolas through neighbours"},
        {{"--digits", "6", "interp", "--points", "@humidity_curve.txt", "--method", "spline"}, "readings.txt",
         "natural cubic spline"}}},
      {"KalmanFtX: position and speed of a target from noisy positions",
       {{{"--digits", "4", "kalman", "--model", "@tracker_model.json", "--cov", "@track.txt"}, "",
         "x = (position, speed), then diag P"}}},
      {"EncryptX: encipher and decipher a text (obfuscation, not encryption)",
       {{{"encrypt", "--key-file", "@demo_key.txt", "@message.txt"}, "", "the sample key file"},
        {{"decrypt", "--key-file", "@demo_key.txt"}, "<cipher>", "back again"}}},
  };
}

fs::path default_data_directory() {
  std::error_code ignored;
  fs::path program = fs::read_symlink("/proc/self/exe", ignored);
  if (!program.empty()) {
    fs::path installed = program.parent_path() / ORVALISX_SAMPLE_DATA_INSTALLED;
    if (fs::is_directory(installed, ignored)) return installed.lexically_normal();
  }
  return ORVALISX_SAMPLE_DATA_SOURCE;
}

std::string shown_path(const fs::path& path) {
  std::error_code ignored;
  fs::path near = fs::proximate(path, fs::current_path(ignored), ignored);
  return (near.empty() ? path : near).string();
}

// An argument as a shell user would type it.
std::string shell_quoted(const std::string& arg) {
  bool plain = !arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                     "0123456789-_./=,+:@%") == std::string::npos;
  if (plain) return arg;
  std::string quoted(1, '\'');
  quoted.append(arg).push_back('\'');
  return quoted;
}

// Shows cipher text on a terminal: control characters become '.'.
std::string printable(const std::string& text) {
  std::string shown;
  for (char c : text) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '.' : c;
  return shown;
}

// The output indented, cut after limit lines (0: no limit).
std::string indented(const std::string& text, std::size_t limit = 0) {
  std::string shown;
  std::istringstream lines(text);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (limit == 0 || ++count <= limit) shown += "    " + line + "\n";
  }
  if (count > limit && limit > 0) shown += "    ... (" + std::to_string(count - limit) + " more lines)\n";
  return shown;
}

int run_demo(const fs::path& data, bool json, Streams& streams) {
  if (!fs::is_directory(data)) {
    throw InputError("no sample data in '" + shown_name(data.string()) + "' (name it with --data)");
  }
  // The whole demo is written at the end, in one checked write.
  std::ostringstream text;
  Json steps = Json::array();
  text << "OrvalisX demo: each subcommand on the sample data in " << shown_path(data) << "\n";
  int failures = 0;
  std::string cipher;
  for (const DemoSection& section : demo_sections()) {
    text << "\n== " << section.title << " ==\n";
    for (const DemoStep& step : section.steps) {
      std::vector<std::string> args;
      std::string shown = "$ orvalisx";
      for (const std::string& arg : step.args) {
        args.push_back(arg.front() == '@' ? (data / arg.substr(1)).string() : arg);
        shown += ' ';
        shown += shell_quoted(arg.front() == '@' ? shown_path(args.back()) : arg);
      }
      std::istringstream given_input(step.standard_input_file == "<cipher>" ? cipher : "");
      std::ifstream file_input;
      std::istream* input = &given_input;
      if (step.standard_input_file == "<cipher>") {
        shown += " < (the cipher text above)";
      } else if (!step.standard_input_file.empty()) {
        file_input.open(data / step.standard_input_file);
        input = &file_input;
        shown += " < " + shown_path(data / step.standard_input_file);
      }
      std::ostringstream output;
      std::ostringstream errors;
      int status = run_orvalisx(args, {*input, output, errors});
      text << shown << (step.comment.empty() ? "" : "    # " + step.comment) << "\n";
      if (step.args.front() == "encrypt") {
        cipher = output.str();
        text << indented(printable(cipher));
      } else {
        text << indented(output.str(), step.shown_lines);
      }
      if (status != 0) {
        ++failures;
        text << indented(errors.str()) << "    (exit status " << status << ")\n";
      }
      steps.push_back({{"command", shown.substr(2)}, {"exit_status", status}, {"output", output.str()},
                       {"errors", errors.str()}});
    }
  }
  text << "\n" << (failures == 0 ? "Every step succeeded." : std::to_string(failures) + " step(s) failed.") << "\n";
  if (json) {
    Json report{{"data", shown_path(data)}, {"steps", std::move(steps)}, {"failures", failures}};
    if (failures == 0) {
      report["status"] = 0;
      write_text(streams, json_text(report));
    } else {
      throw ComponentFailure("demo: some steps failed", std::nullopt, report);
    }
  } else {
    write_text(streams, text.str());
  }
  return failures;
}

}  // namespace

void add_demo_command(CLI::App& app, Streams& streams) {
  struct DemoOptions {
    std::string data;
    OutputOptions output;
  };
  auto options = std::make_shared<DemoOptions>();
  CLI::App* demo = app.add_subcommand("demo", "Run each subcommand on the bundled sample data and show the results.");
  demo->add_option("--data", options->data, "Directory of the sample data (default: the installed or source copy)");
  add_json_option(*demo, options->output);
  demo->callback([options, &streams] {
    fs::path data = options->data.empty() ? default_data_directory() : fs::path(options->data);
    if (run_demo(data, options->output.json, streams) != 0) {
      throw ComponentFailure("demo: some steps failed");
    }
  });
}

}  // namespace orvalisx::cli
