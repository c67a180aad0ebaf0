// orvalisx.interpolate and orvalisx.Spline: SigProcX's interpolation at many abscissae over one set of
// points.
#include <pybind11/numpy.h>

#include <mutex>
#include <optional>
#include <string>

#include "bindings.hpp"
#include "orvalisx/sigprocx_extras.hpp"

namespace orvalisx::python {

namespace {

/// values as a C-contiguous float64 array (a copy when asked); a TypeError
/// naming the argument for complex values, whose imaginary part would be lost.
py::array_t<Double> real_values(py::handle values, const char* name, bool copy) {
  static py::handle numpy = py::module_::import("numpy").release();
  if (numpy.attr("iscomplexobj")(values).cast<bool>())
    throw py::type_error(std::string(name) + " must be real, not complex");
  return numpy.attr("array")(values, py::arg("dtype") = "float64", py::arg("order") = "C",
                             py::arg("copy") = copy);
}

/// The functional layer's points: float64 copies of x and y, checked by the
/// library's face rules (as many of each, at least one, abscissae increasing).
struct OwnedPoints {
  py::array_t<Double> x, y;

  OwnedPoints(py::handle xs, py::handle ys) : x(real_values(xs, "x", true)), y(real_values(ys, "y", true)) {
    if (x.ndim() != 1) throw py::value_error("x must be one-dimensional");
    if (y.ndim() != 1 || y.size() != x.size())
      throw py::value_error("y must hold one value per abscissa: " + std::to_string(x.size()));
    require(faces::Rule::interpolation_points, "x", static_cast<Double>(x.size()));
    const Double* a = x.data();
    for (py::ssize_t i = 1; i < x.size(); ++i)
      if (!faces::meets(faces::Rule::abscissa, a[i], a[i - 1]))
        require(faces::Rule::abscissa, "x[" + std::to_string(i) + "]", a[i], a[i - 1]);
  }

  Long count() const { return static_cast<Long>(x.size()); }
  std::span<const Double> xs() const { return {x.data(), static_cast<std::size_t>(x.size())}; }
  std::span<const Double> ys() const { return {y.data(), static_cast<std::size_t>(y.size())}; }
};

/// query(abscissae, values) at every element of xwant: a float for a number,
/// an array of xwant's shape for an array. The GIL is released meanwhile.
template <class Query>
py::object at_each(py::handle xwant, Query query) {
  py::array_t<Double> wanted = real_values(xwant, "xwant", false);
  py::array_t<Double> values(std::vector<py::ssize_t>(wanted.shape(), wanted.shape() + wanted.ndim()));
  std::span<const Double> in(wanted.data(), static_cast<std::size_t>(wanted.size()));
  std::span<Double> out(values.mutable_data(), static_cast<std::size_t>(values.size()));
  without_gil([&] { query(in, out); });
  if (wanted.ndim() == 0) return py::float_(out[0]);
  return values;
}

/// A natural cubic spline through owned points, with the second derivatives
/// of its own SigProcX; calls from several threads take turns.
class Spline {
 public:
  Spline(ArrayLike x, ArrayLike y)
      : points_(x.value, y.value), queries_(points_.count(), points_.xs(), points_.ys()) {
    control_.InitNew();
    const Double first = points_.xs()[0];
    without_gil([&] { queries_.Spline_interpolate(control_, True, first); });
  }

  py::object operator()(ArrayLike xwant) {
    return at_each(xwant.value, [this](std::span<const Double> in, std::span<Double> out) {
      std::lock_guard lock(mutex_);
      queries_.Spline_interpolate(control_, False, in, out);
    });
  }

 private:
  OwnedPoints points_;
  QuietContainer container_;
  SigProcX control_{container_};
  InterpolationQueries queries_;
  std::mutex mutex_;
};

}  // namespace

void bind_interpolation(py::module_& m) {
  m.def(
      "interpolate",
      [](ArrayLike x, ArrayLike y, ArrayLike xwant) {
        const OwnedPoints points(x.value, y.value);
        const InterpolationQueries queries(points.count(), points.xs(), points.ys());
        return at_each(xwant.value, [&](std::span<const Double> in, std::span<Double> out) {
          queries.interpolate(in, out);
        });
      },
      py::arg("x"), py::arg("y"), py::arg("xwant"),
      "SigProcX.interpolate at each xwant (a number gives a float, an array an "
      "array of its shape): the line through two points, the parabola through three neighbouring points "
      "from three points on, extrapolated beyond them. x must increase (ValueError otherwise, as the "
      "program refuses such points); each query finds its interval by binary search.");
  py::class_<Spline>(
      m, "Spline",
      "Spline(x, y): the natural cubic spline through the points (x must increase).\n\n"
      "As SigProcX.Spline_interpolate computes it; Spline(x, y)(xwant) evaluates it at a number (a "
      "float) or at each element of an array (an array of its shape), extrapolating the end "
      "intervals' cubics. The same as scipy.interpolate.CubicSpline(x, y, bc_type='natural') to "
      "rounding; each query finds its interval by binary search.")
      .def(py::init<ArrayLike, ArrayLike>(), py::arg("x"), py::arg("y"))
      .def("__call__", &Spline::operator(), py::arg("xwant"),
           "The spline's values at xwant: a float for a number, an array of xwant's shape for an array.");
}

}  // namespace orvalisx::python
