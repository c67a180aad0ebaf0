// orvalisx root / extremum: RootX's searches over a formula in x.
#include <CLI/CLI.hpp>

#include <memory>

#include "command_line.hpp"
#include "expression.hpp"
#include "face_checks.hpp"
#include "number_columns.hpp"
#include "orvalisx/rootx.hpp"
#include "output.hpp"

namespace orvalisx::cli {
namespace {

struct SearchOptions {
  std::string formula;
  double from = 0.0;
  double to = 0.0;
  double xacc = 1e-12;
  OutputOptions output;
};

std::string status_text(Long status, bool extremum) {
  return std::string(
      faces::status_description(extremum ? faces::StatusOf::minmaxfind : faces::StatusOf::rootfind, status));
}

// Ends or an accuracy the search cannot use are refused before it runs.
void check_interval(const SearchOptions& options) {
  require(faces::Rule::search_end, "--from", options.from);
  require(faces::Rule::search_end, "--to", options.to);
  require(faces::Rule::search_accuracy, "--xacc", options.xacc);
}

void run_search(const SearchOptions& options, bool extremum, Streams& streams) {
  check_interval(options);
  Expression f("--f", options.formula, {"x"});
  if (!f.unknown_names().empty()) {
    throw InputError("--f '" + shown_token(options.formula) + "' uses '" + shown_token(f.unknown_names().front()) +
                     "'; the only variable is x");
  }
  RootX search;
  search.InitNew();
  // The search stores each trial abscissa in the thread's cell; the formula's value goes back through yy.
  UserFunc evaluate = [&] {
    f.variable(0) = search.xx();
    search.yy(f.evaluate());
  };
  Double x = 0.0;
  Double y = 0.0;
  Long status = extremum ? search.minmaxfind(options.from, options.to, options.xacc, x, y, evaluate)
                         : search.rootfind(options.from, options.to, options.xacc, x, y, evaluate);
  Json report{{"x", x}, {"f(x)", y}, {"status", status}, {"status_text", status_text(status, extremum)}};
  if (!options.output.json) {
    write_text(streams, report_lines({{"x", format_number(x)},
                                      {"f(x)", format_number(y)},
                                      {"status", std::to_string(status), "(" + status_text(status, extremum) + ")"}},
                                     options.output.delimiter, 1));
  } else if (status >= 0) {
    write_text(streams, json_text(report));
  }
  if (status < 0) {
    throw ComponentFailure((extremum ? "extremum: " : "root: ") + status_text(status, extremum), status, report);
  }
}

void add_search_command(CLI::App& app, Streams& streams, bool extremum) {
  auto options = std::make_shared<SearchOptions>();
  CLI::App* command =
      extremum ? app.add_subcommand("extremum", "Find a minimum or maximum of f(x) strictly between two ends (RootX).")
               : app.add_subcommand("root", "Find a root of f(x) between two ends where f changes sign (RootX).");
  command->add_option("--f", options->formula, "The function of x, e.g. 'x^2 - 2' or 'sin(x) - x/2'")->required();
  command->add_option("--from", options->from, "One end of the interval")->required();
  command->add_option("--to", options->to, "The other end of the interval")->required();
  command->add_option("--xacc", options->xacc, "Accuracy wanted in x (default 1e-12)");
  add_output_options(*command, options->output);
  command->footer(extremum ? "Prints x, f(x) and the status: 1 a minimum, 2 a maximum; exits 1 when none was found."
                           : "Prints x, f(x) and the status: 0 a root; exits 1 when none was found.");
  command->callback([options, extremum, &streams] { run_search(*options, extremum, streams); });
}

}  // namespace

void add_search_commands(CLI::App& app, Streams& streams) {
  add_search_command(app, streams, false);
  add_search_command(app, streams, true);
}

}  // namespace orvalisx::cli
