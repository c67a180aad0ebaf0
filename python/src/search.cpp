// orvalisx.root and orvalisx.extremum: RootX's searches over a Python f(x), one lean round trip per
// evaluation.
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "bindings.hpp"

namespace orvalisx::python {

namespace {

constexpr Double kInfinity = std::numeric_limits<Double>::infinity();

/// The calling thread's RootX of the functional layer, in a container that
/// records nothing, so that reporting f(x) through yy costs only the store.
RootX& thread_search() {
  thread_local struct Search {
    QuietContainer container;
    RootX root{container};
    Search() { root.InitNew(); }
  } search;
  return search.root;
}

/// A real argument: anything Python converts to float, a TypeError naming it
/// otherwise. An int beyond a float's range is an infinity of its sign, which
/// the face rules then refuse as they refuse any infinity.
Double real_argument(py::handle value, const char* name) {
  if (PyFloat_CheckExact(value.ptr())) return PyFloat_AS_DOUBLE(value.ptr());
  if (!PyComplex_Check(value.ptr()) && !PyUnicode_Check(value.ptr())) {
    const double number = PyFloat_AsDouble(value.ptr());
    if (!(number == -1.0 && PyErr_Occurred())) return number;
    const bool beyond = PyLong_Check(value.ptr()) && PyErr_ExceptionMatches(PyExc_OverflowError);
    PyErr_Clear();
    if (beyond) return py::int_(0) < py::reinterpret_borrow<py::object>(value) ? kInfinity : -kInfinity;
  }
  throw py::type_error(std::string(name) + " must be a real number, not " +
                       std::string(py::str(value.get_type().attr("__name__"))));
}

/// f(xx) reported through yy: the GIL stays held for the whole search, each
/// evaluation makes one float of the abscissa and calls f with it alone.
class PythonFunction {
 public:
  PythonFunction(RootX& root, py::handle f) : root_(root), f_(f.ptr()) {}

  void operator()() const {
    PyObject* x = host_argument(root_.xx());
    PyObject* value = PyObject_CallOneArg(f_, x);
    Py_DECREF(x);
    root_.yy(host_result(value));
  }

 private:
  RootX& root_;
  PyObject* f_;
};

using Search = Long (RootX::*)(Double, Double, Double, Double&, Double&, const UserFunc&);

/// One search of f between a and b to xacc: (x, f(x), status). The ends and
/// the accuracy are checked by the library's face rules first.
py::tuple search(Search member, py::handle f, py::handle a, py::handle b, py::handle xacc) {
  const Double from = real_argument(a, "a");
  const Double to = real_argument(b, "b");
  const Double accuracy = real_argument(xacc, "xacc");
  require(faces::Rule::search_end, "a", from);
  require(faces::Rule::search_end, "b", to);
  require(faces::Rule::search_accuracy, "xacc", accuracy);
  if (!PyCallable_Check(f.ptr())) throw py::type_error("f must be callable as f(x)");
  RootX& root = thread_search();
  const PythonFunction function(root, f);
  const UserFunc host = [&function] { call_host(function); };
  Double x = 0.0, y = 0.0;
  const Long status = (root.*member)(from, to, accuracy, x, y, host);
  // As scipy.optimize.brentq does; the control returns the status instead.
  if (member == &RootX::rootfind && status == -1)
    throw py::value_error("f(a) and f(b) must have different signs: no sign change between a = " +
                          faces::number_text(from) + " and b = " + faces::number_text(to));
  return py::make_tuple(x, y, status);
}

}  // namespace

void bind_search(py::module_& m) {
  for (auto [name, member] :
       {std::pair{"root", &RootX::rootfind}, std::pair{"extremum", &RootX::minmaxfind}}) {
    m.def((std::string("_") + name).c_str(),
          [member](py::handle f, py::handle a, py::handle b, py::handle xacc) {
            return search(member, f, a, b, xacc);
          },
          py::arg("f"), py::arg("a"), py::arg("b"), py::arg("xacc"),
          (std::string("orvalisx.") + name + "'s search: (x, f(x), status).").c_str());
  }
}

}  // namespace orvalisx::python
