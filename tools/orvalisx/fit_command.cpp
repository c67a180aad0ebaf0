// orvalisx fit: LeastSqX fits of a polynomial or a formula with named parameters to columns x, y [, sigma].
#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "command_line.hpp"
#include "expression.hpp"
#include "number_columns.hpp"
#include "orvalisx/leastsqx.hpp"

namespace orvalisx::cli {
namespace {

constexpr int kMaxCoefficients = 100;

struct FitOptions {
  std::string file = "-";
  int degree = -1;
  std::string model;
  std::string start;
  bool json = false;
};

struct Parameter {
  std::string name;
  double value = 0.0;
};

// "a=1,b=2.5": the parameters' names, in order, with their starting values.
std::vector<Parameter> parse_start(const std::string& text) {
  std::vector<Parameter> parameters;
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    std::size_t equals = item.find('=');
    Parameter parameter;
    parameter.name = item.substr(0, equals);
    while (!parameter.name.empty() && parameter.name.back() == ' ') parameter.name.pop_back();
    while (!parameter.name.empty() && parameter.name.front() == ' ') parameter.name.erase(0, 1);
    std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    if (parameter.name.empty() || !parse_number(value, parameter.value)) {
      throw InputError("--start: '" + item + "' is not name=number");
    }
    for (const Parameter& other : parameters) {
      if (other.name == parameter.name) throw InputError("--start: '" + parameter.name + "' is named twice");
    }
    if (parameter.name == "x") throw InputError("--start: x is the abscissa, not a parameter");
    parameters.push_back(parameter);
  }
  if (parameters.empty()) throw InputError("--start: no parameters");
  return parameters;
}

std::string status_text(Long status) {
  switch (status) {
    case 0: return "converged";
    case -1: return "a run-time error ended the fit";
    case -2: return "bad arguments (a value that is not finite)";
    case -3: return "fewer points than coefficients";
    case -4: return "the coefficients cannot be told apart (rank deficient)";
    case -5: return "no convergence within the evaluation limit; the best point found";
    case -6: return "stopped";
    case -7: return "the model gave a value that is not finite";
    case -8: return "out of memory";
    default: return "unknown status";
  }
}

struct FitResult {
  std::vector<Parameter> coefficients;
  std::vector<double> deviations;
  double chi_square = 0.0;
  std::optional<double> reduced_chi_square;
  long degrees_of_freedom = 0;
  Long status = 0;
  bool unit_sigma = false;
};

std::string text_report(const FitResult& fit) {
  std::size_t width = std::string("reduced chi-square").size();
  for (const Parameter& c : fit.coefficients) width = std::max(width, c.name.size());
  auto padded = [width](const std::string& name) { return name + std::string(width + 2 - name.size(), ' '); };
  std::ostringstream text;
  for (std::size_t k = 0; k < fit.coefficients.size(); ++k) {
    text << padded(fit.coefficients[k].name) << format_number(fit.coefficients[k].value) << " +/- "
         << format_number(fit.deviations[k]) << '\n';
  }
  text << padded("chi-square") << format_number(fit.chi_square) << '\n';
  text << padded("reduced chi-square")
       << (fit.reduced_chi_square ? format_number(*fit.reduced_chi_square) : std::string("undefined")) << " ("
       << fit.degrees_of_freedom << " degrees of freedom)\n";
  text << padded("status") << fit.status << " (" << status_text(fit.status) << ")\n";
  if (fit.unit_sigma) {
    text << "# no sigma column: every sigma is 1, and the +/- values are those of sigma 1;\n"
            "# times sqrt(reduced chi-square) they estimate the errors from the scatter.\n";
  }
  return text.str();
}

std::string json_report(const FitResult& fit) {
  nlohmann::ordered_json report;
  report["coefficients"] = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < fit.coefficients.size(); ++k) {
    report["coefficients"].push_back(
        {{"name", fit.coefficients[k].name}, {"value", fit.coefficients[k].value}, {"stddev", fit.deviations[k]}});
  }
  report["chi_square"] = fit.chi_square;
  report["reduced_chi_square"] = fit.reduced_chi_square ? nlohmann::ordered_json(*fit.reduced_chi_square) : nullptr;
  report["degrees_of_freedom"] = fit.degrees_of_freedom;
  report["unit_sigma"] = fit.unit_sigma;
  report["status"] = fit.status;
  report["status_text"] = status_text(fit.status);
  return report.dump(2) + "\n";
}

void run_fit(const FitOptions& options, Streams& streams) {
  if ((options.degree >= 0) == !options.model.empty()) {
    throw InputError("name the model: --degree D for a polynomial, or --model EXPR with --start");
  }
  std::vector<Parameter> coefficients;
  std::unique_ptr<Expression> formula;
  if (options.model.empty()) {
    if (options.degree >= kMaxCoefficients) throw InputError("--degree: at most " + std::to_string(kMaxCoefficients - 1));
    for (int k = 0; k <= options.degree; ++k) coefficients.push_back({"c" + std::to_string(k), 0.0});
  } else {
    if (options.start.empty()) throw InputError("--model needs --start to name its parameters, e.g. --start a=1,b=2");
    coefficients = parse_start(options.start);
    if (coefficients.size() > kMaxCoefficients) throw InputError("--start: at most 100 parameters");
    std::vector<std::string> names{"x"};
    for (const Parameter& p : coefficients) names.push_back(p.name);
    formula = std::make_unique<Expression>("--model", options.model, names);
  }

  Input input(options.file, streams.in);
  Table<double> table = read_table<double>(input.stream(), input.name(), {2, 3});
  std::vector<Double> x(table.rows), y(table.rows), sigma(table.rows, 1.0);
  for (std::size_t i = 0; i < table.rows; ++i) {
    x[i] = table.at(i, 0);
    y[i] = table.at(i, 1);
    if (table.columns == 3) sigma[i] = table.at(i, 2);
  }

  LeastSqX fit;
  fit.InitNew();
  UserFunc model;
  if (formula) {
    // The model reads the abscissa and the current coefficients of the thread's fit, and reports through yy.
    model = [&] {
      formula->variable(0) = fit.xx();
      for (std::size_t k = 0; k < coefficients.size(); ++k) {
        formula->variable(k + 1) = fit.getcoefficients(static_cast<Long>(k));
      }
      fit.yy(formula->evaluate());
    };
  }
  std::vector<Double> values(coefficients.size());
  for (std::size_t k = 0; k < coefficients.size(); ++k) values[k] = coefficients[k].value;
  FitResult result;
  result.deviations.assign(coefficients.size(), 0.0);
  auto points = static_cast<Long>(table.rows);
  auto count = static_cast<Long>(coefficients.size());
  result.status = fit.FitData(points, count, x, y, sigma, model, values, result.deviations, result.chi_square);
  // Only the best point of a fit that ran out of evaluations is worth showing besides a success.
  if (result.status != 0 && result.status != -5) {
    throw ComponentFailure("fit: status " + std::to_string(result.status) + " (" + status_text(result.status) + ")");
  }
  for (std::size_t k = 0; k < coefficients.size(); ++k) coefficients[k].value = values[k];
  result.coefficients = coefficients;
  result.degrees_of_freedom = static_cast<long>(points) - count;
  if (result.degrees_of_freedom > 0) result.reduced_chi_square = result.chi_square / result.degrees_of_freedom;
  result.unit_sigma = table.columns == 2;
  streams.out << (options.json ? json_report(result) : text_report(result)) << std::flush;
  if (result.status != 0) throw ComponentFailure("fit: " + status_text(result.status));
}

}  // namespace

void add_fit_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<FitOptions>();
  CLI::App* fit = app.add_subcommand(
      "fit", "Least-squares fit to columns x, y [, sigma] of a polynomial or of a formula (LeastSqX).");
  fit->add_option("file", options->file, "Columns x, y and optionally sigma; '-' or none for standard input");
  CLI::Option* degree = fit->add_option("--degree", options->degree,
                                        "Fit the polynomial c0 + c1 x + ... + cD x^D")
                            ->check(CLI::Range(0, kMaxCoefficients - 1));
  CLI::Option* model =
      fit->add_option("--model", options->model, "Fit a formula in x and named parameters, e.g. 'a*exp(-b*x)'");
  degree->excludes(model);
  fit->add_option("--start", options->start, "The parameters of --model and their starting values, e.g. a=1,b=0.5")
      ->needs(model);
  fit->add_flag("--json", options->json, "Print the result as JSON");
  fit->footer("Prints each coefficient with its standard deviation, chi-square, reduced chi-square and the status.\n"
              "Sigmas not above 0 count as 1.");
  fit->callback([options, &streams] { run_fit(*options, streams); });
}

}  // namespace orvalisx::cli
