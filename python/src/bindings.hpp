// Shared pieces of the Python bindings: hosted controls, Booleans, host functions, the GIL.
#ifndef ORVALISX_PYTHON_BINDINGS_HPP_
#define ORVALISX_PYTHON_BINDINGS_HPP_

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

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

/// The container of the functional layer's own controls. Nothing reads their
/// change record and each of them serves one filter object or one thread, so
/// it keeps no record and takes no lock: a host function that sets yy at
/// every evaluation of a search costs no more than the store.
class QuietContainer : public StandaloneContainer {
 public:
  void PropertyChanged(std::string_view) override {}
};

/// A new QuietContainer as a Python StandaloneContainer.
py::object quiet_container();

/// The container argument of a control's constructor: None means the thread's.
inline py::object container_or_thread(py::object container) {
  return container.is_none() ? thread_container() : container;
}

/// Raises ValueError in the words of the library's face rule when value breaks it.
void require(faces::Rule rule, std::string_view name, Double value, Double bound = 0.0);

/// An argument's name, as a template argument of the argument's type, so
/// that a caster can name the argument it refuses.
template <std::size_t N>
struct ArgumentName {
  constexpr ArgumentName(const char (&text)[N]) { std::copy_n(text, N, name); }
  char name[N];
};

/// A whole-number argument of type T (Long or Integer) called Name: any
/// Python int, or object with __index__, that fits T. One that does not fit
/// raises ValueError, anything else TypeError, each naming the argument
/// (where pybind11 would say only "incompatible function arguments").
template <class T, ArgumentName Name>
struct Whole {
  T value = 0;
  operator T() const { return value; }
};

/// A Boolean argument called Name: Python True is the library's True (-1),
/// False is 0, an int is taken as it is (a whole number of 16 bits).
template <ArgumentName Name>
struct BooleanArg {
  Boolean value = False;
};

/// An argument that numpy converts to an array (a number, a list, an array):
/// taken as it is, and shown as numpy.typing's ArrayLike in signatures.
struct ArrayLike {
  py::handle value;
};

/// The value of a whole-number argument of type T, refused as Whole says.
template <class T>
T whole_argument(py::handle source, const char* name) {
  if (PyFloat_Check(source.ptr()) || !PyIndex_Check(source.ptr()))
    throw py::type_error(std::string(name) + " must be an int, not " +
                         std::string(py::str(source.get_type().attr("__name__"))));
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(source.ptr()));
  if (!index) throw py::error_already_set();
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
  Double shown = static_cast<Double>(number);
  if (overflow != 0) {
    shown = PyLong_AsDouble(index.ptr());
    if (shown == -1.0 && PyErr_Occurred()) {  // beyond a double too: shown as an infinity
      PyErr_Clear();
      shown = overflow * HUGE_VAL;
    }
  }
  require(sizeof(T) == sizeof(Long) ? faces::Rule::long_value : faces::Rule::integer_value, name, shown);
  return static_cast<T>(number);
}

/// Wraps a Python callable taking no arguments as a host function. None (or
/// 0) is the empty UserFunc. An orvalisx.Error raised by the callable becomes
/// the library's run-time error of the same number; any other exception
/// propagates unchanged.
UserFunc host_function(py::object callable);

/// In a handler of py::error_already_set: an orvalisx.Error that a host
/// function raised becomes the library's run-time error of its number (with
/// its words beyond the standard description as the detail); any other
/// Python exception propagates unchanged.
[[noreturn]] void rethrow_host_failure(py::error_already_set& failure);

/// A host function's argument x as a new Python float.
inline PyObject* host_argument(Double x) {
  PyObject* argument = PyFloat_FromDouble(x);
  if (argument == nullptr) throw py::error_already_set();
  return argument;
}

/// The value of a host function's result, as float() takes it; the result's
/// reference is given up. A failed call (nullptr) or a value float() refuses
/// raises the Python error.
inline Double host_result(PyObject* result) {
  if (result == nullptr) throw py::error_already_set();
  const double value = PyFloat_AsDouble(result);
  Py_DECREF(result);
  if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return value;
}

/// Runs the body of a host function, as rethrow_host_failure passes its failures on.
template <class F>
void call_host(F&& body) {
  try {
    std::forward<F>(body)();
  } catch (py::error_already_set& failure) {
    rethrow_host_failure(failure);
  }
}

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
  // Each evaluation calls the model with a vector of arguments: slot 0 free
  // for the call's own use, the abscissa, then the coefficients. A fit
  // changes the coefficients once a step, not once a point, so their floats
  // are kept and made again only when a value changes.
  mutable std::vector<PyObject*> arguments_;
  mutable std::vector<py::object> coefficients_;
  mutable std::vector<Double> values_;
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
void bind_face_rules(py::module_& m);
void bind_search(py::module_& m);
void bind_interpolation(py::module_& m);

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
      "is_c_code", nullptr,
      [](Hosted<C>& control, BooleanArg<"is_c_code"> value) { control.is_c_code(value.value); },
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
template <orvalisx::python::ArgumentName Name>
struct type_caster<orvalisx::python::BooleanArg<Name>> {
  PYBIND11_TYPE_CASTER(orvalisx::python::BooleanArg<Name>, const_name("bool | int"));
  bool load(handle source, bool) {
    if (PyBool_Check(source.ptr()))
      value.value = source.ptr() == Py_True ? orvalisx::True : orvalisx::False;
    else
      value.value = orvalisx::python::whole_argument<orvalisx::Boolean>(source, Name.name);
    return true;
  }
  static handle cast(orvalisx::python::BooleanArg<Name> source, return_value_policy, handle) {
    return PyLong_FromLong(source.value);
  }
};

/// Any object as an ArrayLike argument; numpy judges it where it is used.
template <>
struct type_caster<orvalisx::python::ArrayLike> {
  PYBIND11_TYPE_CASTER(orvalisx::python::ArrayLike, const_name("ArrayLike"));
  bool load(handle source, bool) {
    value.value = source;
    return true;
  }
  static handle cast(orvalisx::python::ArrayLike source, return_value_policy, handle) {
    return source.value.inc_ref();
  }
};

/// A Python int to a whole-number argument, refused by its name when it does not fit.
template <class T, orvalisx::python::ArgumentName Name>
struct type_caster<orvalisx::python::Whole<T, Name>> {
  using Argument = orvalisx::python::Whole<T, Name>;
  PYBIND11_TYPE_CASTER(Argument, const_name("int"));
  bool load(handle source, bool) {
    value.value = orvalisx::python::whole_argument<T>(source, Name.name);
    return true;
  }
  static handle cast(orvalisx::python::Whole<T, Name> source, return_value_policy, handle) {
    return PyLong_FromLong(source.value);
  }
};

}  // namespace pybind11::detail

#endif  // ORVALISX_PYTHON_BINDINGS_HPP_
