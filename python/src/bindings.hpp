// Shared pieces of the Python bindings: hosted controls, Booleans, host functions, the GIL.
#ifndef ORVALISX_PYTHON_BINDINGS_HPP_
#define ORVALISX_PYTHON_BINDINGS_HPP_

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

#include "orvalisx/orvalisx.hpp"

namespace orvalisx::python {

namespace py = pybind11;

/// Holds the Python container object a control was made with, so that the
/// container outlives the control. It is a base placed before the control,
/// so it is destroyed after it.
struct ContainerRef {
  py::object container_object;
};

/// The StandaloneContainer a Python object holds; a TypeError for anything else.
inline StandaloneContainer& container_of(py::handle container) {
  if (!py::isinstance<StandaloneContainer>(container))
    throw py::type_error("container must be an orvalisx.StandaloneContainer or None");
  return container.cast<StandaloneContainer&>();
}

/// A control as Python holds it: the C++ control and a reference to its container.
template <class C>
class Hosted : public ContainerRef, public C {
 public:
  explicit Hosted(py::object container)
      : ContainerRef{std::move(container)}, C(container_of(this->container_object)) {}
};

/// The container of the calling Python thread (one StandaloneContainer per
/// thread, kept alive by every control made with it).
py::object thread_container();

/// The container argument of a control's constructor: None means the thread's.
inline py::object container_or_thread(py::object container) {
  return container.is_none() ? thread_container() : container;
}

/// A Boolean argument: Python True is the library's True (-1), False is 0,
/// an int is taken as it is (range-checked to 16 bits).
struct BooleanArg {
  Boolean value = False;
};

/// Wraps a Python callable taking no arguments as a host function. None (or
/// 0) is the empty UserFunc. An orvalisx.Error raised by the callable becomes
/// the library's run-time error of the same number; any other exception
/// propagates unchanged.
UserFunc host_function(py::object callable);

/// A Python model f(x, *coefficients) as the host function of FitData: it
/// reads the abscissa and the thread's coefficients through the fit control,
/// calls f and reports its value through yy (the Pythonic fit's model).
class ModelHost {
 public:
  ModelHost(py::object fit, py::object model, Long count);
  void operator()() const;

 private:
  py::object fit_object_;
  Hosted<LeastSqX>& fit_;
  py::object model_;
  Long count_;
};

/// The Python value of a Variant: None, int, float or str.
py::object to_python(const Variant& value);

/// Runs a kernel with the GIL released.
template <class F>
decltype(auto) without_gil(F&& kernel) {
  py::gil_scoped_release release;
  return std::forward<F>(kernel)();
}

/// Registers the members every control shares (life cycle, identity, container).
void bind_frame(py::module_& m);
void bind_fftx(py::module_& m);
void bind_transforms(py::module_& m);
void bind_sigprocx(py::module_& m);
void bind_kalmanftx(py::module_& m);
void bind_leastsqx(py::module_& m);
void bind_sortx(py::module_& m);
void bind_rootx(py::module_& m);
void bind_encryptx(py::module_& m);
void bind_streams(py::module_& m);

/// Starts the binding of a control class derived from Control, with its
/// constructor taking an optional container.
template <class C>
py::class_<Hosted<C>, Control> bind_control(py::module_& m, const char* name, const char* doc) {
  py::class_<Hosted<C>, Control> cls(m, name, doc);
  cls.def(py::init([](py::object container) {
            return new Hosted<C>(container_or_thread(std::move(container)));
          }),
          py::arg("container") = py::none(),
          "Creates the control (the \"created\" event) in the given StandaloneContainer, "
          "or in the calling thread's own one. Call InitNew() or ReadProperties() next.");
  cls.def_property_readonly(
      "container", [](const Hosted<C>& control) { return control.container_object; },
      "The StandaloneContainer the control was made in.");
  return cls;
}

/// The set-only layout switch every control but RootX and EncryptX offers.
template <class C>
void bind_is_c_code(py::class_<Hosted<C>, Control>& cls) {
  cls.def_property(
      "is_c_code", nullptr, [](Hosted<C>& control, BooleanArg value) { control.is_c_code(value.value); },
      "Set only: the calling thread's layout switch. True (-1): 2-D arrays are row-major "
      "(C-contiguous) with counts as dimensions; any other value: column-major "
      "(Fortran-contiguous) with upper bounds as dimensions.");
}

/// xx and yy of LeastSqX and RootX: the thread's evaluation cells.
template <class C>
void def_cells(py::class_<Hosted<C>, Control>& cls, const char* xx_doc, const char* yy_doc) {
  cls.def_property(
      "xx", [](Hosted<C>& c) { return c.xx(); }, [](Hosted<C>& c, Double value) { c.xx(value); }, xx_doc);
  cls.def_property(
      "yy", [](Hosted<C>& c) { return c.yy(); }, [](Hosted<C>& c, Double value) { c.yy(value); }, yy_doc);
}

}  // namespace orvalisx::python

namespace pybind11::detail {

/// Python bool or int to the library's 16-bit Boolean (True is -1).
template <>
struct type_caster<orvalisx::python::BooleanArg> {
  PYBIND11_TYPE_CASTER(orvalisx::python::BooleanArg, const_name("bool | int"));
  bool load(handle source, bool convert) {
    if (PyBool_Check(source.ptr())) {
      value.value = source.ptr() == Py_True ? orvalisx::True : orvalisx::False;
      return true;
    }
    make_caster<orvalisx::Boolean> number;
    if (!number.load(source, convert)) return false;
    value.value = cast_op<orvalisx::Boolean>(number);
    return true;
  }
  static handle cast(orvalisx::python::BooleanArg source, return_value_policy, handle) {
    return PyLong_FromLong(source.value);
  }
};

}  // namespace pybind11::detail

#endif  // ORVALISX_PYTHON_BINDINGS_HPP_
