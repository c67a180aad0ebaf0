// The library's face rules for the Python functions: a value that breaks one raises ValueError in its words.
#include <pybind11/numpy.h>

#include <limits>
#include <string>

#include "bindings.hpp"

namespace orvalisx::python {

void require(faces::Rule rule, std::string_view name, Double value, Double bound) {
  if (auto refused = faces::check(rule, name, value, bound)) throw py::value_error(*refused);
}

namespace {

faces::Rule rule_of(std::string_view name) {
  if (auto rule = faces::rule_named(name)) return *rule;
  throw py::value_error("no face rule is named '" + std::string(name) + "'");
}

/// The member a status comes from, by its name.
faces::StatusOf status_of(std::string_view member) {
  if (member == "rootfind") return faces::StatusOf::rootfind;
  if (member == "minmaxfind") return faces::StatusOf::minmaxfind;
  if (member == "FitData") return faces::StatusOf::FitData;
  throw py::value_error("member must be 'rootfind', 'minmaxfind' or 'FitData', not '" + std::string(member) +
                        "'");
}

}  // namespace

void bind_face_rules(py::module_& m) {
  // The published limits, for the Python layer's checks and its docstrings' tests.
  py::dict limits;
  limits["fit_coefficients"] = faces::kMaxFitCoefficients;
  limits["fir_weights"] = faces::kMaxFirWeights;
  limits["kalman_measurements"] = faces::kMaxKalmanMeasurements;
  limits["long"] = std::numeric_limits<Long>::max();
  m.attr("_limits") = limits;
  m.def(
      "_require",
      [](std::string_view rule, std::string_view name, Double value, Double bound) {
        require(rule_of(rule), name, value, bound);
      },
      py::arg("rule"), py::arg("name"), py::arg("value"), py::arg("bound") = 0.0,
      "Raises ValueError in the words of the library's face rule when value breaks it.");
  m.def(
      "_require_each",
      [](std::string_view rule, std::string_view name, py::array_t<Double, py::array::c_style> values) {
        const faces::Rule checked = rule_of(rule);
        const std::span<const Double> all(values.data(), static_cast<std::size_t>(values.size()));
        const std::size_t i = faces::first_refused(checked, all);
        if (i < all.size()) require(checked, std::string(name) + "[" + std::to_string(i) + "]", all[i]);
      },
      py::arg("rule"), py::arg("name"), py::arg("values"),
      "Raises ValueError naming the first element of values (as name[i]) that breaks the face rule.");
  m.def(
      "status_description",
      [](std::string_view member, Whole<Long, "status"> status) {
        return std::string(faces::status_description(status_of(member), status));
      },
      py::arg("member"), py::arg("status"),
      "What a status of the member ('rootfind', 'minmaxfind' or 'FitData') means, in the words of every "
      "face: status_description('rootfind', 0) is 'a root'; 'unknown status' for a number the member "
      "does not return.");
  m.def(
      "_fit_has_result", &faces::fit_has_result, py::arg("status"),
      "faces::fit_has_result (orvalisx/face_rules.hpp): whether a FitData status leaves a result to report.");
  m.def("_deviations_scaled", &faces::deviations_scaled, py::arg("points"), py::arg("fitted"),
        py::arg("scale_asked"),
        "faces::deviations_scaled (orvalisx/face_rules.hpp): whether a fit report's deviations are scaled.");
  m.def(
      "_deviation_scale", &faces::deviation_scale, py::arg("chi_square"), py::arg("points"),
      py::arg("fitted"), py::arg("scaled"),
      "faces::deviation_scale (orvalisx/face_rules.hpp): the factor of a fit report's standard deviations.");
}

}  // namespace orvalisx::python
