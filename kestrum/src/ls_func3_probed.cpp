// LS_FUNC3: models linear in their coefficients that write no basis values, found by probing.
#include <cmath>
#include <vector>

#include "ls_func3_methods.hpp"

namespace kestrum::ls {

namespace {

/// The starting values moved by an irregular amount of either sign and of
/// about their own size: a point no linear relation of the data favours.
std::vector<double> mixed_from(const std::vector<double>& start) {
  constexpr double kGoldenFraction = 0.6180339887498949;
  std::vector<double> mixed(start.size());
  for (std::size_t j = 0; j < start.size(); ++j) {
    double offset = 0.5 + std::fmod(static_cast<double>(j + 1) * kGoldenFraction, 1.0);
    double size = std::fabs(start[j]) > 1.0 ? std::fabs(start[j]) : 1.0;
    mixed[j] = start[j] + (j % 2 == 0 ? offset : -offset) * size;
  }
  return mixed;
}

/// Whether the model value at coefficients c agrees with offset + sum c_j column_j.
bool agrees(double value, double offset, const std::vector<double>& columns, const std::vector<double>& c) {
  if (!std::isfinite(value)) return false;
  double predicted = offset, magnitude = std::fabs(offset);
  for (std::size_t j = 0; j < c.size(); ++j) {
    predicted += c[j] * columns[j];
    magnitude += std::fabs(c[j] * columns[j]);
  }
  return std::fabs(value - predicted) <= kLinearTolerance * magnitude;
}

/// The probes of one point: the model at 0 and at the unit vectors gives the
/// offset (the held coefficients' part) and the basis values; the values at
/// the start and at the mixed point must agree with them. False otherwise.
bool probe_point(FitProblem& problem, int32_t i, const std::vector<double>& start,
                 const std::vector<double>& mixed, std::vector<double>& probe, double& offset,
                 std::vector<double>& columns) {
  const std::size_t p = start.size();
  probe.assign(p, 0.0);
  problem.set_free(probe);
  offset = problem.value_at(i);
  if (!std::isfinite(offset)) return false;
  for (std::size_t j = 0; j < p; ++j) {
    probe[j] = 1.0;
    problem.set_free(probe);
    double value = problem.value_at(i);
    probe[j] = 0.0;
    if (!std::isfinite(value)) return false;
    columns[j] = value - offset;
  }
  problem.set_free(start);
  if (!agrees(problem.value_at(i), offset, columns, start)) return false;
  problem.set_free(mixed);
  return agrees(problem.value_at(i), offset, columns, mixed);
}

}  // namespace

bool probed_linear_design(FitProblem& problem, LinearDesign& design) {
  const int32_t n = problem.points();
  const int32_t p = problem.free_count();
  const std::vector<int32_t>& free = problem.free_slots();
  std::vector<double> start(static_cast<std::size_t>(p));
  for (int32_t j = 0; j < p; ++j) start[j] = problem.coef(free[j]);
  const std::vector<double> mixed = mixed_from(start);

  design.reset(n, p);
  design.problem = &problem;
  // The exact-powers solve needs every coefficient's basis value.
  design.powers = p == problem.coefficients();
  for (int32_t k = 1; k <= p && design.powers; ++k) design.exponents.push_back(k - 1);

  std::vector<double> probe, columns(static_cast<std::size_t>(p));
  bool linear = true;
  for (int32_t i = 1; i <= n && linear; ++i) {
    double offset = 0.0;
    linear = probe_point(problem, i, start, mixed, probe, offset, columns);
    const double weight = 1.0 / problem.sig(i);
    for (int32_t j = 0; j < p; ++j) design.a(i - 1, j) = columns[j] * weight;
    design.b[i - 1] = (problem.y(i) - offset) * weight;
    design.powers = design.powers && powers_of(columns.data(), p, problem.x(i));
  }
  // The slots hold the starting values again, as every method expects.
  problem.set_free(start);
  if (!design.powers) design.exponents.clear();
  return linear;
}

}  // namespace kestrum::ls
