// orvalisx interp: SigProcX's interpolation through points from a file, at abscissae read one per line.
#include <CLI/CLI.hpp>
#include <memory>

#include "command_line.hpp"
#include "face_checks.hpp"
#include "number_columns.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sigprocx_extras.hpp"
#include "output.hpp"

namespace orvalisx::cli {
namespace {

struct InterpOptions {
  std::string points_file;
  std::string method = "line";
  std::string file = "-";
  InputLayout layout;
  OutputOptions output;
};

struct InterpolationPoints {
  std::vector<double> x;
  std::vector<double> y;
};

// The members expect ascending abscissae and do not check them; equal ones would divide by zero.
InterpolationPoints read_points(const std::string& path, std::istream& standard_input) {
  Input input(path, standard_input);
  RowReader<double> reader(input.stream(), input.name());
  InterpolationPoints points;
  for (std::vector<double> row; reader.next(row);) {
    if (row.size() != 2) reader.fail(count_of(row.size(), "number") + " where a point (x y) is expected");
    if (!points.x.empty() && !faces::meets(faces::Rule::abscissa, row[0], points.x.back())) {
      reader.fail(faces::refusal(faces::Rule::abscissa, "x", row[0], points.x.back()));
    }
    points.x.push_back(row[0]);
    points.y.push_back(row[1]);
  }
  require(faces::Rule::interpolation_points, "--points " + input.name(),
          static_cast<double>(points.x.size()));
  return points;
}

void run_interp(const InterpOptions& options, Streams& streams) {
  if (options.points_file == "-" && (options.file.empty() || options.file == "-")) {
    throw InputError("--points: standard input carries the abscissae; name a file");
  }
  InterpolationPoints points = read_points(options.points_file, streams.in);
  auto count = static_cast<Long>(points.x.size());
  SigProcX interpolator;
  interpolator.InitNew();
  // One set of queries over the points serves every abscissa read (sigprocx_extras.hpp says how).
  const InterpolationQueries queries(count, points.x, points.y);
  bool spline = options.method == "spline";
  Boolean initialize = True;  // the spline's second derivatives are computed at the first query only

  Input input(options.file, streams.in);
  RowReader<double> reader(input.stream(), input.name(), options.layout);
  std::vector<std::string> names{reader.names().empty() ? "x" : reader.names().front(), "y"};
  TableWriter writer(streams, options.output, names, true);
  for (std::vector<double> row; reader.next(row);) {
    if (row.size() != 1) reader.fail(std::to_string(row.size()) + " numbers where one abscissa is expected");
    double y =
        spline ? queries.Spline_interpolate(interpolator, initialize, row[0]) : queries.interpolate(row[0]);
    initialize = False;
    writer.row({row[0], y});
  }
}

}  // namespace

void add_interp_command(CLI::App& app, Streams& streams) {
  auto options = std::make_shared<InterpOptions>();
  CLI::App* interp = app.add_subcommand(
      "interp", "Interpolate through points (x y per line, x increasing) at abscissae read one per line.");
  interp->add_option("--points", options->points_file, "File of the points, one 'x y' per line")->required();
  interp->add_option("--method", options->method,
                     "line: a line through two points, else the parabola through three neighbours (default);\n"
                     "spline: the natural cubic spline through all points")
      ->check(CLI::IsMember({"line", "spline"}));
  interp->add_option("file", options->file, "Abscissae, one per line; '-' or none for standard input");
  add_columns_option(*interp, options->layout, 1, 1, "the abscissae");
  add_layout_options(*interp, options->layout, options->output);
  add_output_options(*interp, options->output);
  interp->footer("Prints 'x y' per abscissa, as each one arrives (with --json one JSON object per line);\n"
                 "outside the points both methods extrapolate.");
  interp->callback([options, &streams] { run_interp(*options, streams); });
}

}  // namespace orvalisx::cli
