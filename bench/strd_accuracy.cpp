// Accuracy of LeastSqX::FitData on the NIST StRD regression datasets: log relative errors per dataset.
//
// Usage: strd_accuracy <strd-directory> [--require]
// The directory holds linear/*.dat and nonlinear/*.dat. Prints, per dataset
// and start, the minimum LRE of the coefficients, of their standard
// deviations and of the residual sum of squares, then a summary line. Exits
// with 77 when the directory is missing; with --require, with 1 when a goal
// is missed. STRD_ONLY=<name> in the environment runs one dataset.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "orvalisx/error.hpp"
#include "orvalisx/leastsqx.hpp"
#include "strd_dataset.hpp"

namespace {

namespace fs = std::filesystem;
using strd::Dataset;
constexpr int kSkipped = 77;

// The goals, as minimum LREs: linear sets; nonlinear sets (Lanczos1 aside:
// its residuals are at the level of its data's rounding, so its residual sum
// of squares and scaled deviations are rounding noise). The deviations are
// scaled, sd x sqrt(chi-square / degrees of freedom).
constexpr double kLinearCoefGoal = 9, kLinearSdGoal = 8;
constexpr double kNonlinearCoefGoal = 6, kNonlinearSdGoal = 7;

/// A model over the coefficients b (0-based) and one observation's predictors.
using Model = std::function<double(const std::vector<double>& b, const std::vector<double>& x)>;

double rational(const std::vector<double>& b, double x, int numerator) {
  double top = 0.0, bottom = 1.0, power = 1.0;
  for (int k = 0; k < numerator; ++k, power *= x) top += b[k] * power;
  power = x;
  for (std::size_t k = numerator; k < b.size(); ++k, power *= x) bottom += b[k] * power;
  return top / bottom;
}

const std::map<std::string, Model>& nonlinear_models() {
  using B = const std::vector<double>&;
  using X = const std::vector<double>&;
  constexpr double pi = std::numbers::pi;
  static const std::map<std::string, Model> models = {
      {"Misra1a", [](B b, X x) { return b[0] * (1 - std::exp(-b[1] * x[0])); }},
      {"Chwirut1", [](B b, X x) { return std::exp(-b[0] * x[0]) / (b[1] + b[2] * x[0]); }},
      {"Chwirut2", [](B b, X x) { return std::exp(-b[0] * x[0]) / (b[1] + b[2] * x[0]); }},
      {"Lanczos1", [](B b, X x) {
         return b[0] * std::exp(-b[1] * x[0]) + b[2] * std::exp(-b[3] * x[0]) + b[4] * std::exp(-b[5] * x[0]);
       }},
      {"Gauss1", [](B b, X x) {
         double t = x[0];
         return b[0] * std::exp(-b[1] * t) + b[2] * std::exp(-(t - b[3]) * (t - b[3]) / (b[4] * b[4])) +
                b[5] * std::exp(-(t - b[6]) * (t - b[6]) / (b[7] * b[7]));
       }},
      {"DanWood", [](B b, X x) { return b[0] * std::pow(x[0], b[1]); }},
      {"Misra1b", [](B b, X x) { return b[0] * (1 - std::pow(1 + b[1] * x[0] / 2, -2)); }},
      {"Kirby2", [](B b, X x) { return rational(b, x[0], 3); }},
      {"Hahn1", [](B b, X x) { return rational(b, x[0], 4); }},
      {"Nelson", [](B b, X x) { return b[0] - b[1] * x[0] * std::exp(-b[2] * x[1]); }},
      {"MGH17", [](B b, X x) { return b[0] + b[1] * std::exp(-x[0] * b[3]) + b[2] * std::exp(-x[0] * b[4]); }},
      {"Misra1c", [](B b, X x) { return b[0] * (1 - std::pow(1 + 2 * b[1] * x[0], -.5)); }},
      {"Misra1d", [](B b, X x) { return b[0] * b[1] * x[0] * std::pow(1 + b[1] * x[0], -1); }},
      {"Roszman1", [](B b, X x) { return b[0] - b[1] * x[0] - std::atan(b[2] / (x[0] - b[3])) / pi; }},
      {"ENSO", [](B b, X x) {
         double t = 2 * pi * x[0];
         return b[0] + b[1] * std::cos(t / 12) + b[2] * std::sin(t / 12) + b[4] * std::cos(t / b[3]) +
                b[5] * std::sin(t / b[3]) + b[7] * std::cos(t / b[6]) + b[8] * std::sin(t / b[6]);
       }},
      {"MGH09", [](B b, X x) {
         double t = x[0];
         return b[0] * (t * t + t * b[1]) / (t * t + t * b[2] + b[3]);
       }},
      {"Thurber", [](B b, X x) { return rational(b, x[0], 4); }},
      {"BoxBOD", [](B b, X x) { return b[0] * (1 - std::exp(-b[1] * x[0])); }},
      {"Rat42", [](B b, X x) { return b[0] / (1 + std::exp(b[1] - b[2] * x[0])); }},
      {"MGH10", [](B b, X x) { return b[0] * std::exp(b[1] / (x[0] + b[2])); }},
      {"Eckerle4", [](B b, X x) {
         double u = (x[0] - b[2]) / b[1];
         return (b[0] / b[1]) * std::exp(-0.5 * u * u);
       }},
      {"Rat43", [](B b, X x) { return b[0] / std::pow(1 + std::exp(b[1] - b[2] * x[0]), 1 / b[3]); }},
      {"Bennett5", [](B b, X x) { return b[0] * std::pow(b[1] + x[0], -1 / b[2]); }},
  };
  return models;
}

/// The model of a dataset; nullptr for the polynomial ones (the built-in model).
const Model* model_for(const Dataset& data) {
  static const Model line_through_origin = [](const std::vector<double>& b, const std::vector<double>& x) {
    return b[0] * x[0];
  };
  static const Model linear_combination = [](const std::vector<double>& b, const std::vector<double>& x) {
    double sum = b[0];
    for (std::size_t k = 0; k < x.size(); ++k) sum += b[k + 1] * x[k];
    return sum;
  };
  if (data.linear) {
    if (data.name.rfind("NoInt", 0) == 0) return &line_through_origin;
    if (data.predictors.front().size() > 1) return &linear_combination;
    return nullptr;
  }
  std::string name = data.name;
  if (name == "Lanczos2" || name == "Lanczos3") name = "Lanczos1";
  if (name == "Gauss2" || name == "Gauss3") name = "Gauss1";
  auto it = nonlinear_models().find(name);
  return it == nonlinear_models().end() ? nullptr : &it->second;
}

/// -log10 of the relative error (the absolute one where the certified value
/// is 0), capped at the digits the certified values carry.
double lre(double estimate, double certified, double cap) {
  double error = certified == 0.0 ? std::fabs(estimate) : std::fabs(estimate - certified) / std::fabs(certified);
  if (!std::isfinite(error)) return 0.0;
  if (error == 0.0) return cap;
  return std::clamp(-std::log10(error), 0.0, cap);
}

struct Outcome {
  std::string label;
  orvalisx::Long status = 0;
  double coef_lre = 0.0, sd_lre = 0.0, rss_lre = 0.0;
  long evaluations = 0;
};

Outcome run_fit(const Dataset& data, const std::vector<double>& start, const std::string& label) {
  const Model* model = model_for(data);
  const std::size_t n = data.y.size(), p = data.certified.size();
  // Models of several predictors, and Nelson's log(y), see the observation's
  // index as the abscissa.
  bool by_index = model != nullptr && data.predictors.front().size() > 1;
  std::vector<double> x(n), y(data.y), sig(n, 1.0), co(start), stddev(p, 0.0);
  for (std::size_t i = 0; i < n; ++i) x[i] = by_index ? static_cast<double>(i + 1) : data.predictors[i][0];
  if (data.name == "Nelson")
    for (double& value : y) value = std::log(value);

  orvalisx::LeastSqX fitter;
  fitter.InitNew();
  long evaluations = 0;
  orvalisx::UserFunc userfunc;
  if (model != nullptr) {
    userfunc = [&, b = std::vector<double>(p)]() mutable {
      ++evaluations;
      for (std::size_t k = 0; k < p; ++k) b[k] = fitter.getcoefficients(static_cast<orvalisx::Long>(k));
      double abscissa = fitter.xx();
      const std::vector<double>& row =
          by_index ? data.predictors[static_cast<std::size_t>(abscissa) - 1] : std::vector<double>{abscissa};
      fitter.yy((*model)(b, row));
    };
  }
  double chi_square = 0.0;
  Outcome outcome;
  outcome.label = data.name + (label.empty() ? "" : " " + label);
  outcome.status = fitter.FitData(static_cast<orvalisx::Long>(n), static_cast<orvalisx::Long>(p), x, y, sig,
                                  userfunc, co, stddev, chi_square);
  outcome.evaluations = evaluations;
  const double cap = data.linear ? 15.0 : 11.0;
  double scale = n > p ? std::sqrt(chi_square / static_cast<double>(n - p)) : 0.0;
  outcome.coef_lre = outcome.sd_lre = cap;
  for (std::size_t k = 0; k < p; ++k) {
    outcome.coef_lre = std::min(outcome.coef_lre, lre(co[k], data.certified[k], cap));
    outcome.sd_lre = std::min(outcome.sd_lre, lre(stddev[k] * scale, data.certified_sd[k], cap));
  }
  outcome.rss_lre = lre(chi_square, data.certified_rss, cap);
  return outcome;
}

std::vector<Dataset> read_all(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".dat") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<Dataset> datasets;
  for (const fs::path& file : files) {
    Dataset data;
    if (strd::read_dataset(file, data))
      datasets.push_back(std::move(data));
    else
      std::printf("%-10s unreadable\n", file.filename().string().c_str());
  }
  return datasets;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <strd-directory> [--require]\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const bool require = argc > 2 && std::string(argv[2]) == "--require";
  const char* only = std::getenv("STRD_ONLY");
  if (!fs::is_directory(root / "linear") || !fs::is_directory(root / "nonlinear")) {
    std::printf("skipped: no data (no StRD datasets in %s)\n", root.string().c_str());
    return kSkipped;
  }

  int linear_met = 0, linear_total = 0, converged = 0, nonlinear_met = 0, nonlinear_total = 0;
  double linear_coef = 99, linear_sd = 99, nonlinear_coef = 99, nonlinear_sd = 99;
  std::vector<std::string> shortfalls;
  std::printf("%-20s %7s %9s %7s %8s %8s\n", "dataset", "status", "coef LRE", "sd LRE", "RSS LRE", "evals");
  auto report = [](const Outcome& o) {
    std::printf("%-20s %7d %9.1f %7.1f %8.1f %8ld\n", o.label.c_str(), o.status, o.coef_lre, o.sd_lre,
                o.rss_lre, o.evaluations);
  };
  for (const Dataset& data : read_all(root / "linear")) {
    if (only && data.name != only) continue;
    Outcome o = run_fit(data, std::vector<double>(data.certified.size(), 0.0), "");
    report(o);
    ++linear_total;
    linear_coef = std::min(linear_coef, o.coef_lre);
    linear_sd = std::min(linear_sd, o.sd_lre);
    if (o.status == 0 && o.coef_lre >= kLinearCoefGoal && o.sd_lre >= kLinearSdGoal)
      ++linear_met;
    else
      shortfalls.push_back(o.label);
  }
  for (const Dataset& data : read_all(root / "nonlinear")) {
    if (only && data.name != only) continue;
    for (std::size_t s = 0; s < data.starts.size(); ++s) {
      Outcome o = run_fit(data, data.starts[s], "start " + std::to_string(s + 1));
      report(o);
      ++nonlinear_total;
      bool exempt = data.name == "Lanczos1";
      if (o.status == 0 && o.coef_lre >= 4) ++converged;
      if (!exempt) {
        nonlinear_coef = std::min(nonlinear_coef, o.coef_lre);
        nonlinear_sd = std::min(nonlinear_sd, o.sd_lre);
      }
      if (o.status == 0 && (exempt || (o.coef_lre >= kNonlinearCoefGoal && o.sd_lre >= kNonlinearSdGoal)))
        ++nonlinear_met;
      else
        shortfalls.push_back(o.label);
    }
  }
  std::printf(
      "summary: linear %d/%d meet coef>=%g sd>=%g (min coef %.1f, sd %.1f); nonlinear %d/%d converged, "
      "%d/%d meet coef>=%g sd>=%g (min coef %.1f, sd %.1f, Lanczos1 aside)\n",
      linear_met, linear_total, kLinearCoefGoal, kLinearSdGoal, linear_coef, linear_sd, converged,
      nonlinear_total, nonlinear_met, nonlinear_total, kNonlinearCoefGoal, kNonlinearSdGoal, nonlinear_coef,
      nonlinear_sd);
  if (!shortfalls.empty()) {
    std::printf("short of the goals:");
    for (const std::string& name : shortfalls) std::printf(" %s;", name.c_str());
    std::printf("\n");
  }
  return require && !shortfalls.empty() ? 1 : 0;
}
