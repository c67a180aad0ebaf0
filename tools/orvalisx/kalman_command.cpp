// orvalisx kalman: KalmanFtX steps over a JSON model, one measurement vector per input line.
#include <CLI/CLI.hpp>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

#include "command_line.hpp"
#include "number_columns.hpp"
#include "orvalisx/face_rules.hpp"
#include "orvalisx/kalmanftx.hpp"
#include "output.hpp"

namespace orvalisx::cli {
namespace {

struct KalmanOptions {
  std::string model_file;
  std::string file = "-";
  bool covariance = false;
  InputLayout layout;
  OutputOptions output;
};

// The deepest nesting a model holds: the object, a matrix, its rows.
constexpr int kModelDepth = 3;
// The step inverts H.P.H' + R in a 20 x 20 scratch matrix: more measurements are its subscript error.
constexpr std::size_t kMaxMeasurements = orvalisx::faces::kMaxKalmanMeasurements;

// A model: every matrix row-major, as the step reads it with is_c_code True.
struct KalmanModel {
  std::size_t states = 0;
  std::size_t measurements = 0;
  std::vector<double> Phi, H, Q, R, x, P;
};

// A value in a message, bounded as a token is: a list or an object is named, not printed.
std::string described(const nlohmann::json& value) {
  if (value.is_array()) return "a list";
  if (value.is_object()) return "an object";
  if (value.is_string()) return "the text '" + shown_token(value.get_ref<const std::string&>()) + "'";
  return value.dump();
}

// Lists or objects nested deeper than a model's are refused before parsing,
// at their line and column: copying, comparing or printing such a value would
// recurse once per level.
void check_nesting(std::string_view text, const std::string& name) {
  int depth = 0;
  bool in_string = false;
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    } else if (in_string) {
      if (c == '\\') {
        ++i;
        ++column;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kModelDepth) {
        throw InputError(name + ", line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": nested deeper than a model's matrices (an object of lists of rows)");
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

class ModelReader {
 public:
  ModelReader(const nlohmann::json& model, std::string name) : model_(model), name_(std::move(name)) {}

  [[noreturn]] void fail(const std::string& key, const std::string& what) const {
    throw InputError(name_ + ": \"" + key + "\" " + what);
  }

  double number(const nlohmann::json& value, const std::string& key) const {
    if (!value.is_number()) fail(key, "holds " + described(value) + " where a number is expected");
    return value.get<double>();
  }

  const nlohmann::json& entry(const std::string& key) const {
    if (!model_.contains(key)) fail(key, "is missing");
    return model_.at(key);
  }

  /// A vector: a list of numbers (or one number).
  std::vector<double> vector(const std::string& key) const {
    const nlohmann::json& value = entry(key);
    if (value.is_number()) return {number(value, key)};
    if (!value.is_array() || value.empty()) fail(key, "must be a list of numbers");
    std::vector<double> numbers;
    for (const nlohmann::json& element : value) numbers.push_back(number(element, key));
    return numbers;
  }

  /// A rows x columns matrix: a list of rows (or one number for 1 x 1).
  std::vector<double> matrix(const std::string& key, std::size_t rows, std::size_t columns) const {
    const nlohmann::json& value = entry(key);
    std::string shape = std::to_string(rows) + " x " + std::to_string(columns);
    if (value.is_number() && rows == 1 && columns == 1) return {number(value, key)};
    if (!value.is_array() || value.size() != rows)
      fail(key, "must be a list of " + count_of(rows, "row") + " (" + shape + ")");
    std::vector<double> numbers;
    for (const nlohmann::json& row : value) {
      if (!row.is_array() || row.size() != columns) {
        fail(key, "must have " + count_of(columns, "number") + " in each row (" + shape + ")");
      }
      for (const nlohmann::json& element : row) numbers.push_back(number(element, key));
    }
    return numbers;
  }

 private:
  const nlohmann::json& model_;
  std::string name_;
};

KalmanModel read_model(const std::string& path, std::istream& standard_input) {
  Input input(path, standard_input);
  std::string text{std::istreambuf_iterator<char>(input.stream()), std::istreambuf_iterator<char>()};
  if (input.stream().bad()) throw InputError("cannot read " + input.name());
  check_nesting(text, input.name());
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {  // a syntax error, or a number out of range
    // The parser's message quotes what it read: a long token is cut there.
    throw InputError(input.name() + ": not a JSON model: " + shown_text(error.what(), kParserMessage));
  }
  if (!json.is_object())
    throw InputError(input.name() + ": the model must be an object with Phi, H, Q, R, x0, P0");
  ModelReader reader(json, input.name());
  KalmanModel model;
  model.x = reader.vector("x0");
  model.states = model.x.size();
  const nlohmann::json& H = reader.entry("H");
  model.measurements = H.is_array() ? H.size() : 1;
  if (model.measurements > kMaxMeasurements) {
    reader.fail("H", "has " + std::to_string(model.measurements) + " rows: a step takes at most " +
                         std::to_string(kMaxMeasurements) + " measurements");
  }
  model.Phi = reader.matrix("Phi", model.states, model.states);
  model.H = reader.matrix("H", model.measurements, model.states);
  model.Q = reader.matrix("Q", model.states, model.states);
  model.R = reader.matrix("R", model.measurements, model.measurements);
  model.P = reader.matrix("P0", model.states, model.states);
  return model;
}

void run_kalman(const KalmanOptions& options, Streams& streams) {
  if (options.model_file == "-" && (options.file.empty() || options.file == "-")) {
    throw InputError("--model: standard input carries the measurements; name a file");
  }
  KalmanModel model = read_model(options.model_file, streams.in);
  KalmanFtX filter;
  filter.InitNew();
  filter.is_c_code(True);
  auto states = static_cast<Long>(model.states);
  auto measurements = static_cast<Long>(model.measurements);

  Input input(options.file, streams.in);
  RowReader<double> reader(input.stream(), input.name(), options.layout);
  reader.names();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < model.states; ++i) names.push_back("x" + std::to_string(i + 1));
  for (std::size_t i = 0; options.covariance && i < model.states; ++i) {
    names.push_back("P" + std::to_string(i + 1) + std::to_string(i + 1));
  }
  TableWriter writer(streams, options.output, names, true);
  for (std::vector<double> z; reader.next(z);) {
    if (z.size() != model.measurements) {
      reader.fail(count_of(z.size(), "number") + " where a measurement vector of " +
                  std::to_string(model.measurements) + " is expected");
    }
    filter.Kalman(std::span<const Double>(z), model.R, model.x, model.P, model.H, model.Q, model.Phi, states,
                  measurements);
    std::vector<Cell> shown(model.x.begin(), model.x.end());
    if (options.covariance) {
      for (std::size_t i = 0; i < model.states; ++i) shown.emplace_back(model.P[i * model.states + i]);
    }
    writer.row(shown);
  }
}

}  // namespace

void add_kalman_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<KalmanOptions>();
  CLI::App* kalman = app.add_subcommand(
      "kalman", "Run a linear Kalman filter: one predict-and-update step per measurement line.");
  kalman
      ->add_option("--model", options->model_file,
                   "JSON file with Phi, H, Q, R, P0 (lists of rows) and x0 (a list)")
      ->required();
  kalman->add_flag("--cov", options->covariance, "Also print the diagonal of the covariance P");
  kalman->add_option("file", options->file,
                     "Measurement vectors, one per line; '-' or none for standard input");
  add_columns_option(*kalman, options->layout, 1, kMaxMeasurements, "the measurement vector");
  add_layout_options(*kalman, options->layout, options->output);
  add_output_options(*kalman, options->output);
  kalman->footer(
      "Prints the state x after each step (and diag P with --cov), as each measurement arrives;\n"
      "with --json one object per line, keyed x1, x2, ... (and P11, P22, ...).");
  kalman->callback([options, &streams] { run_kalman(*options, streams); });
}

}  // namespace orvalisx::cli
