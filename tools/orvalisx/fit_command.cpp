// orvalisx fit: LeastSqX fits of a polynomial or a formula with named parameters to columns x, y [, sigma].
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "command_line.hpp"
#include "expression.hpp"
#include "face_checks.hpp"
#include "number_columns.hpp"
#include "orvalisx/fit_report.hpp"
#include "orvalisx/leastsqx.hpp"
#include "output.hpp"
#include "progress.hpp"

namespace orvalisx::cli {
namespace {

constexpr long kNoLimit = std::numeric_limits<long>::max();

struct FitOptions {
  std::string file = "-";
  int degree = 0;
  bool degree_given = false;
  std::string model;
  std::string start;
  std::vector<std::string> fixed;
  std::size_t sigma_column = 0;   // 0: none named
  std::size_t weight_column = 0;  // 0: none named
  bool residuals = false;
  bool unscaled = false;
  long max_evaluations = kNoLimit;  // the library's own limit only
  InputLayout layout;
  OutputOptions output;
};

struct Parameter {
  std::string name;
  double value = 0.0;
  bool fixed = false;
};

// "a=1,b=2.5": the parameters' names, in order, with their values.
std::vector<Parameter> parse_parameters(const std::string& option, const std::string& text, bool fixed) {
  std::vector<Parameter> parameters;
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    std::size_t equals = item.find('=');
    Parameter parameter;
    parameter.fixed = fixed;
    parameter.name = item.substr(0, equals);
    while (!parameter.name.empty() && parameter.name.back() == ' ') parameter.name.pop_back();
    while (!parameter.name.empty() && parameter.name.front() == ' ') parameter.name.erase(0, 1);
    std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    NumberParse parsed = read_number(value, parameter.value);
    if (parameter.name.empty() || parsed == NumberParse::kNotANumber) {
      throw InputError(option + ": '" + shown_token(item) + "' is not name=number");
    }
    if (parsed == NumberParse::kOutOfRange) throw InputError(option + ": " + number_error<double>(value, parsed));
    if (parameter.name == "x") throw InputError(option + ": x is the abscissa, not a parameter");
    if (!is_name(parameter.name)) {
      throw InputError(option + ": '" + shown_token(parameter.name) +
                       "' is not a parameter name (letters, digits and _, not starting with a digit)");
    }
    require(faces::Rule::parameter, option + ": " + shown_token(parameter.name), parameter.value);
    parameters.push_back(parameter);
  }
  return parameters;
}

std::string status_text(Long status) {
  return std::string(faces::status_description(faces::StatusOf::FitData, status));
}

// The model's parameters (free ones first, in the order given, then the held
// ones) and the formula over x and them; no formula for the plain polynomial.
struct Model {
  std::vector<Parameter> parameters;
  std::size_t free_count = 0;
  std::unique_ptr<Expression> formula;
};

std::string polynomial_formula(int degree) {
  std::string text = "c0";
  for (int k = 1; k <= degree; ++k) text += " + c" + std::to_string(k) + "*x^" + std::to_string(k);
  return text;
}

// A parameter named twice (in --start, in --fix, or in both) is refused.
void require_distinct(const std::vector<Parameter>& parameters, const std::string& option) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (parameters[i].name == parameters[j].name) {
        throw InputError(option + ": '" + shown_token(parameters[i].name) + "' is named twice");
      }
    }
  }
}

// Held parameters leave the fitted list and follow the free ones, as constants of the formula.
void hold_parameters(Model& model, const std::vector<Parameter>& held, const FitOptions& options) {
  for (const Parameter& hold : held) {
    auto listed = std::find_if(model.parameters.begin(), model.parameters.end(),
                               [&](const Parameter& p) { return p.name == hold.name; });
    if (!options.model.empty() && listed != model.parameters.end()) {
      throw InputError("'" + shown_token(hold.name) + "' is named by both --start and --fix");
    }
    if (options.model.empty()) {
      if (listed == model.parameters.end()) {
        throw InputError("--fix: the polynomial of degree " + std::to_string(options.degree) + " has no '" +
                         shown_token(hold.name) + "' (its coefficients are c0 to c" + std::to_string(options.degree) +
                         ")");
      }
      model.parameters.erase(listed);
    }
  }
  model.free_count = model.parameters.size();
  model.parameters.insert(model.parameters.end(), held.begin(), held.end());
  if (model.free_count == 0) throw InputError("nothing to fit: every parameter is held by --fix");
  require(faces::Rule::fit_parameters, "--start", static_cast<double>(model.free_count));
}

// The formula over x and every parameter; each name it uses must be a parameter, and each parameter used.
void compile_formula(Model& model, const FitOptions& options) {
  std::string option = options.model.empty() ? "--degree" : "--model";
  std::string text = options.model.empty() ? polynomial_formula(options.degree) : options.model;
  std::vector<std::string> names{"x"};
  for (const Parameter& p : model.parameters) names.push_back(p.name);
  model.formula = std::make_unique<Expression>(option, text, names);
  if (!model.formula->unknown_names().empty()) {
    throw InputError("--model uses '" + shown_token(model.formula->unknown_names().front()) +
                     "', which --start does not name (give it a start value, or hold it with --fix)");
  }
  for (const Parameter& p : model.parameters) {
    if (!model.formula->uses(p.name)) {
      throw InputError(std::string(p.fixed ? "--fix" : "--start") + " names '" + shown_token(p.name) +
                       "', which the model does not use");
    }
  }
}

Model build_model(const FitOptions& options) {
  if (options.max_evaluations < 1) {
    throw InputError("--max-evaluations " + std::to_string(options.max_evaluations) + ": must be 1 or more");
  }
  if (options.degree_given == !options.model.empty()) {
    throw InputError("name the model: --degree D for a polynomial, or --model EXPR with --start");
  }
  if (options.degree_given) require(faces::Rule::fit_degree, "--degree", options.degree);
  Model model;
  std::string fixed_text;
  for (const std::string& item : options.fixed) fixed_text += (fixed_text.empty() ? "" : ",") + item;
  std::vector<Parameter> held = parse_parameters("--fix", fixed_text, true);
  require_distinct(held, "--fix");
  if (options.model.empty()) {
    for (int k = 0; k <= options.degree; ++k) model.parameters.push_back({"c" + std::to_string(k), 0.0, false});
  } else {
    if (options.start.empty()) throw InputError("--model needs --start to name its parameters, e.g. --start a=1,b=2");
    model.parameters = parse_parameters("--start", options.start, false);
    require_distinct(model.parameters, "--start");
  }
  hold_parameters(model, held, options);
  // The plain polynomial is the library's own linear model; anything else is a formula.
  if (!options.model.empty() || !held.empty()) compile_formula(model, options);
  return model;
}

struct Points {
  std::vector<Double> x, y, sigma;
  std::vector<std::string> names;  // of x and y, from the header line
  bool unit_sigma = true;
};

// The columns read: x, y and maybe sigma (or a weight), by --columns, --sigma-column or --weight-column.
InputLayout point_layout(const FitOptions& options) {
  InputLayout layout = options.layout;
  std::size_t named = options.sigma_column != 0 ? options.sigma_column : options.weight_column;
  if (named != 0) {
    if (layout.columns.size() == 3) {
      throw InputError("name the sigma column once: as the third of --columns, or by --sigma-column/--weight-column");
    }
    if (layout.columns.empty()) layout.columns = {1, 2};
    layout.columns.push_back(named);
  }
  return layout;
}

Points read_points(const FitOptions& options, Streams& streams) {
  Input input(options.file, streams.in);
  RowReader<double> reader(input.stream(), input.name(), point_layout(options));
  Points points;
  points.names = reader.names();
  std::size_t width = 0;
  for (std::vector<double> row; reader.next(row);) {
    if (width == 0) {
      width = row.size();
      if (width != 2 && width != 3) reader.fail(count_of(width, "column") + " where 2 or 3 are expected");
    }
    points.x.push_back(row[0]);
    points.y.push_back(row[1]);
    if (width == 3) {
      // A sigma not above 0 would silently count as 1; a weight is 1 / sigma^2.
      double value = row[2];
      bool weight = options.weight_column != 0;
      if (!faces::meets(faces::Rule::sigma, value)) {
        reader.fail(faces::refusal(faces::Rule::sigma, weight ? "weight" : "sigma", value));
      }
      points.sigma.push_back(weight ? 1.0 / std::sqrt(value) : value);
    } else {
      points.sigma.push_back(1.0);
    }
  }
  points.unit_sigma = width != 3;
  require(faces::Rule::fit_points, input.name(), static_cast<double>(points.x.size()));
  return points;
}

// The model's value at x with the parameters as they stand in the model.
double model_value(const Model& model, double x) {
  if (model.formula) {
    model.formula->variable(0) = x;
    for (std::size_t k = 0; k < model.parameters.size(); ++k) model.formula->variable(k + 1) = model.parameters[k].value;
    return model.formula->evaluate();
  }
  double value = 0.0;
  for (std::size_t k = model.parameters.size(); k-- > 0;) value = value * x + model.parameters[k].value;
  return value;
}

struct FitResult {
  std::vector<double> deviations;
  double chi_square = 0.0;
  long degrees_of_freedom = 0;
  bool scaled = false;
  long evaluations = 0;
  Long iterations = -1;  // -1: the library does not report them
  Long status = 0;
};

// The iteration count for a report: null in JSON where it is not known.
Json iterations_json(Long iterations) { return iterations < 0 ? Json(nullptr) : Json(iterations); }

// The model evaluations and iterations of a fit, for the reports of a failed one.
Json counts_json(const FitResult& fit) {
  return {{"evaluations", fit.evaluations}, {"iterations", iterations_json(fit.iterations)}};
}

std::string deviation_header(const FitOptions& options, const FitResult& fit) {
  if (fit.scaled) return "standard deviations scaled by sqrt(reduced chi-square)";
  if (options.unscaled) return "standard deviations from the sigmas as given (unscaled)";
  return "standard deviations unscaled: no degrees of freedom to scale them by";
}

std::string text_report(const FitOptions& options, const Model& model, const FitResult& fit) {
  std::vector<std::vector<std::string>> lines;
  for (std::size_t k = 0; k < model.parameters.size(); ++k) {
    const Parameter& p = model.parameters[k];
    if (p.fixed) {
      lines.push_back({p.name, format_number(p.value), "(fixed)"});
    } else {
      lines.push_back({p.name, format_number(p.value), "+/-", format_number(fit.deviations[k])});
    }
  }
  lines.push_back({"chi-square", format_number(fit.chi_square)});
  std::string reduced =
      fit.degrees_of_freedom > 0 ? format_number(fit.chi_square / static_cast<double>(fit.degrees_of_freedom))
                                 : std::string("undefined");
  lines.push_back({"reduced chi-square", reduced, "(" + std::to_string(fit.degrees_of_freedom) + " degrees of freedom)"});
  lines.push_back({"evaluations", std::to_string(fit.evaluations)});
  if (fit.iterations < 0) {
    lines.push_back({"iterations", "unknown", "(this libkestrum does not report them)"});
  } else {
    lines.push_back({"iterations", std::to_string(fit.iterations)});
  }
  lines.push_back({"status", std::to_string(fit.status), "(" + status_text(fit.status) + ")"});
  std::string text = "# " + deviation_header(options, fit) + "\n" + report_lines(lines, options.output.delimiter, 2);
  if (!options.residuals) return text;
  // The report becomes comments above the table of points.
  std::string commented;
  std::istringstream report(text);
  for (std::string line; std::getline(report, line);) commented += (line.starts_with("#") ? "" : "# ") + line + "\n";
  return commented;
}

Json json_report(const Model& model, const FitResult& fit, const Points& points) {
  Json report;
  report["coefficients"] = Json::array();
  for (std::size_t k = 0; k < model.parameters.size(); ++k) {
    const Parameter& p = model.parameters[k];
    report["coefficients"].push_back({{"name", p.name},
                                      {"value", p.value},
                                      {"stddev", p.fixed ? Json(nullptr) : Json(fit.deviations[k])},
                                      {"fixed", p.fixed}});
  }
  report["chi_square"] = fit.chi_square;
  report["reduced_chi_square"] = fit.degrees_of_freedom > 0
                                     ? Json(fit.chi_square / static_cast<double>(fit.degrees_of_freedom))
                                     : Json(nullptr);
  report["degrees_of_freedom"] = fit.degrees_of_freedom;
  report["stddev_scaled"] = fit.scaled;
  report["unit_sigma"] = points.unit_sigma;
  report["evaluations"] = fit.evaluations;
  report["iterations"] = iterations_json(fit.iterations);
  report["status"] = fit.status;
  report["status_text"] = status_text(fit.status);
  return report;
}

// Thrown by the model callback at --max-evaluations; LeastSqX passes it on once the library has returned.
struct EvaluationLimit {};

void run_fit(const FitOptions& options, Streams& streams) {
  Model model = build_model(options);
  Points points = read_points(options, streams);
  auto point_count = static_cast<Long>(points.x.size());
  auto free_count = static_cast<Long>(model.free_count);

  LeastSqX fit;
  fit.InitNew();
  FitResult result;
  Progress progress(streams, "fitting: model evaluations",
                    options.max_evaluations == kNoLimit ? 0 : static_cast<std::uint64_t>(options.max_evaluations),
                    false);
  auto count_evaluation = [&] {
    if (result.evaluations >= options.max_evaluations) throw EvaluationLimit{};
    ++result.evaluations;
    progress.advance(1);
  };
  UserFunc evaluate;
  if (model.formula) {
    // The model reads the abscissa and the current free coefficients of the thread's fit, and reports through yy.
    evaluate = [&] {
      count_evaluation();
      model.formula->variable(0) = fit.xx();
      for (std::size_t k = 0; k < model.free_count; ++k) {
        model.formula->variable(k + 1) = fit.getcoefficients(static_cast<Long>(k));
      }
      for (std::size_t k = model.free_count; k < model.parameters.size(); ++k) {
        model.formula->variable(k + 1) = model.parameters[k].value;
      }
      fit.yy(model.formula->evaluate());
    };
  } else {
    // The built-in polynomial, counted; its basis values keep it a linear fit.
    evaluate = [&] {
      count_evaluation();
      fit.polynomial_basis();
    };
  }
  std::vector<Double> values(model.free_count);
  for (std::size_t k = 0; k < model.free_count; ++k) values[k] = model.parameters[k].value;
  result.deviations.assign(model.parameters.size(), 0.0);
  try {
    result.status = fit.FitData(point_count, free_count, points.x, points.y, points.sigma, evaluate, values,
                                result.deviations, result.chi_square);
  } catch (const EvaluationLimit&) {
    result.iterations = last_fit_iterations();
    Json report = counts_json(result);
    throw ComponentFailure("fit: stopped at --max-evaluations " + std::to_string(options.max_evaluations) +
                               " before it converged; no result",
                           std::nullopt, report);
  }
  result.iterations = last_fit_iterations();
  if (!faces::fit_has_result(result.status)) {
    Json report = counts_json(result);
    report["status_text"] = status_text(result.status);
    throw ComponentFailure("fit: status " + std::to_string(result.status) + " (" + status_text(result.status) + ")",
                           result.status, report);
  }
  for (std::size_t k = 0; k < model.free_count; ++k) model.parameters[k].value = values[k];
  result.degrees_of_freedom = static_cast<long>(point_count) - free_count;
  result.scaled = faces::deviations_scaled(point_count, free_count, !options.unscaled);
  const double factor = faces::deviation_scale(result.chi_square, point_count, free_count, !options.unscaled);
  for (double& deviation : result.deviations) deviation *= factor;

  std::string x_name = points.names.size() > 0 ? points.names[0] : "x";
  std::string y_name = points.names.size() > 1 ? points.names[1] : "y";
  Json report = json_report(model, result, points);
  if (options.output.json) {
    if (options.residuals) {
      report["points"] = Json::array();
      for (std::size_t i = 0; i < points.x.size(); ++i) {
        double fitted = model_value(model, points.x[i]);
        report["points"].push_back(
            {{x_name, points.x[i]}, {y_name, points.y[i]}, {"fitted", fitted}, {"residual", points.y[i] - fitted}});
      }
    }
    if (result.status == 0) write_text(streams, json_text(report));
  } else {
    write_text(streams, text_report(options, model, result));
    if (options.residuals) {
      TableWriter table(streams, options.output, {x_name, y_name, "fitted", "residual"}, false);
      for (std::size_t i = 0; i < points.x.size(); ++i) {
        double fitted = model_value(model, points.x[i]);
        table.row({points.x[i], points.y[i], fitted, points.y[i] - fitted});
      }
      table.finish();
    }
  }
  if (result.status != 0) throw ComponentFailure("fit: " + status_text(result.status), result.status, report);
}

}  // namespace

void add_fit_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<FitOptions>();
  CLI::App* fit = app.add_subcommand(
      "fit", "Least-squares fit to columns x, y [, sigma] of a polynomial or of a formula (LeastSqX).");
  fit->add_option("file", options->file, "Columns x, y and optionally sigma; '-' or none for standard input");
  CLI::Option* degree =
      fit->add_option("--degree", options->degree, "Fit the polynomial c0 + c1 x + ... + cD x^D");
  CLI::Option* model = fit->add_option("--model", options->model,
                                       "Fit a formula in x and named parameters, e.g. 'a*exp(-b*x)' ('^' or '**' "
                                       "for powers)");
  degree->excludes(model);
  fit->add_option("--start", options->start, "The parameters of --model and their starting values, e.g. a=1,b=0.5")
      ->needs(model);
  fit->add_option("--fix", options->fixed, "Hold parameters at values, e.g. c=0 (a --model parameter, or c0... "
                                           "of --degree)")
      ->type_name("NAME=VALUE")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* sigma = fit->add_option("--sigma-column", options->sigma_column,
                                       "The column (from 1) holding each point's sigma")
                           ->check(CLI::Range(1, 1 << 20));
  CLI::Option* weight = fit->add_option("--weight-column", options->weight_column,
                                        "The column (from 1) holding each point's weight 1/sigma^2")
                            ->check(CLI::Range(1, 1 << 20));
  sigma->excludes(weight);
  fit->add_flag("--unscaled", options->unscaled,
                "Standard deviations from the sigmas alone, not scaled by sqrt(reduced chi-square)");
  fit->add_option("--max-evaluations", options->max_evaluations, "Stop after N (1 or more) model evaluations")
      ->type_name("N");
  fit->add_flag("--residuals", options->residuals,
                "Also print x, y, fitted and residual per point (the report becomes '#' comments)");
  add_columns_option(*fit, options->layout, 2, 3, "x, y [, sigma]");
  add_layout_options(*fit, options->layout, options->output);
  add_output_options(*fit, options->output);
  fit->footer(
      "Prints a header line saying how the standard deviations are scaled, each coefficient with its\n"
      "standard deviation, chi-square, reduced chi-square, the numbers of model evaluations and of the\n"
      "library's iterations (1 for a linear model, one direct solve; for a nonlinear one each\n"
      "Levenberg-Marquardt step tried, kept or not), and the status.\n"
      "By default the deviations are scaled by sqrt(chi-square / (n - m)), as NIST's certified values and\n"
      "scipy's curve_fit; --unscaled takes the sigmas as absolute. A sigma must be above 0 (no sigma: 1).");
  fit->callback([options, degree, &streams] {
    options->degree_given = degree->count() > 0;
    run_fit(*options, streams);
  });
}

}  // namespace orvalisx::cli
