// LeastSqX for Python: FitData with a Python model (GIL held) or the built-in polynomial (GIL released).
#include <bit>
#include <cstdint>
#include <tuple>

#include "arrays.hpp"

namespace orvalisx::python {

namespace {

using Self = Hosted<LeastSqX>;

}  // namespace

ModelHost::ModelHost(py::object fit, py::object model, Long count)
    : fit_object_(std::move(fit)), fit_(fit_object_.cast<Self&>()), model_(std::move(model)), count_(count) {
  if (!PyCallable_Check(model_.ptr())) throw py::type_error("model must be callable as model(x, *params)");
  if (count_ < 0) throw py::value_error("count must be 0 or more");
  values_.assign(count_, 0.0);
  coefficients_.assign(count_, py::float_(0.0));
  arguments_.assign(count_ + 2, nullptr);
  for (Long k = 0; k < count_; ++k) arguments_[k + 2] = coefficients_[k].ptr();
}

void ModelHost::operator()() const {
  for (Long k = 0; k < count_; ++k) {
    const Double value = fit_.getcoefficients(k);
    if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(values_[k])) {
      coefficients_[k] = py::float_(value);
      values_[k] = value;
      arguments_[k + 2] = coefficients_[k].ptr();
    }
  }
  PyObject* x = host_argument(fit_.xx());
  arguments_[1] = x;
  PyObject* value =
      PyObject_Vectorcall(model_.ptr(), arguments_.data() + 1,
                          static_cast<std::size_t>(count_ + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
  Py_DECREF(x);
  fit_.yy(host_result(value));
}

void bind_leastsqx(py::module_& m) {
  auto cls = bind_control<LeastSqX>(
      m, "LeastSqX",
      "Least-squares fit of the built-in polynomial or a host model to points with standard deviations.");
  cls.def(
      "FitData",
      [](Self& fit, Whole<Long, "numpoints"> numpoints, Whole<Long, "numco"> numco, py::handle xd,
         py::handle yd, py::handle sigd, py::object userfunc, py::handle co, py::handle stddev) {
        auto x = read_array<Double>(xd, "xd");
        auto y = read_array<Double>(yd, "yd");
        auto sig = read_array<Double>(sigd, "sigd");
        auto coefficients = written_array<Double>(co, "co");
        auto deviations = written_array<Double>(stddev, "stddev");
        Double chi_square = 0.0;
        Long status;
        if (UserFunc model = host_function(std::move(userfunc)))  // calls back into Python: keep the GIL
          status = fit.FitData(numpoints, numco, x, y, sig, model, coefficients, deviations, chi_square);
        else
          status = without_gil([&] {
            return fit.FitData(numpoints, numco, x, y, sig, UserFunc(), coefficients, deviations, chi_square);
          });
        return std::make_tuple(status, chi_square);
      },
      py::arg("numpoints"), py::arg("numco"), py::arg("xd"), py::arg("yd"), py::arg("sigd"),
      py::arg("userfunc"), py::arg("co"), py::arg("stddev"),
      "Fits numco coefficients to numpoints points. userfunc is None (or 0) for the polynomial co[0] + "
      "co[1] x + ..., or a callable taking no arguments that reads xx and getcoefficients(k) and sets yy. "
      "co holds the starting values and receives the fitted ones, stddev their standard deviations. "
      "Returns (status, ChiSquare): 0 converged, a negative library status, or -1 when a run-time error "
      "ended the fit (co and stddev untouched, ChiSquare 0.0).");
  py::class_<ModelHost>(m, "ModelHost",
                        "A model f(x, *params) as the host function of a LeastSqX's FitData: reads xx and "
                        "the thread's coefficients, calls f and sets yy.")
      .def(py::init([](py::object fit, py::object model, Whole<Long, "count"> count) {
             return ModelHost(std::move(fit), std::move(model), count);
           }),
           py::arg("fit"), py::arg("model"), py::arg("count"))
      .def("__call__", &ModelHost::operator());
  cls.def("polynomial_basis", &LeastSqX::polynomial_basis,
          "The built-in model at xx: sets yy to the polynomial of the thread's coefficients.");
  cls.def(
      "getcoefficients", [](Self& fit, Whole<Long, "i"> i) { return fit.getcoefficients(i); }, py::arg("i"),
      ("Coefficient i + 1 of the thread's last fit (i = -1 gives slot 0); error 9 outside -1.." +
       std::to_string(faces::kMaxFitCoefficients - 1) + ".")
          .c_str());
  cls.def_property_readonly("numcoeff", &LeastSqX::numcoeff,
                            "The coefficient count of this instance's last fit, or as loaded.");
  def_cells<LeastSqX>(cls, "The abscissa the model is evaluated at (setting it keeps a copy only).",
                      "The model value cell; a model reports its value by setting it (error 382 in design "
                      "mode).");
  bind_is_c_code(cls);
  m.def("last_fit_iterations", &last_fit_iterations,
        "The iterations of the calling thread's last FitData (by any LeastSqX of the thread): 1 for a "
        "linear model, one direct solve; for a nonlinear one each Levenberg-Marquardt step tried, kept or "
        "not. 0 when the fit ended before the library fitted anything; -1 when not known (no fit yet on "
        "this thread, or a libkestrum that does not report iterations).");
}

}  // namespace orvalisx::python
