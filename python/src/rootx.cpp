// RootX for Python: root and extremum search over a Python callable (the GIL stays held).
#include <tuple>

#include "arrays.hpp"

namespace orvalisx::python {

namespace {

using Search = Long (RootX::*)(Double, Double, Double, Double&, Double&, const UserFunc&);

void def_search(py::class_<Hosted<RootX>, Control>& cls, const char* name, Search member, const char* doc) {
  cls.def(
      name,
      [member](Hosted<RootX>& root, Double initX1, Double initX2, Double xacc, py::object userfunc) {
        Double x_final = 0.0, y_final = 0.0;
        const Long status =
            (root.*member)(initX1, initX2, xacc, x_final, y_final, host_function(std::move(userfunc)));
        return std::make_tuple(status, x_final, y_final);
      },
      py::arg("initX1"), py::arg("initX2"), py::arg("xacc"), py::arg("userfunc"), doc);
}

}  // namespace

void bind_rootx(py::module_& m) {
  auto cls = bind_control<RootX>(m, "RootX",
                                 "Root and extremum search over a host function that reads xx and sets yy.");
  def_cells(
      cls, "The thread's abscissa cell; setting it keeps a copy only (error 382 in design mode).",
      "The thread's value cell; a host function reports f(xx) by setting it (error 382 in design mode).");
  def_search(cls, "rootfind", &RootX::rootfind,
             "A root of userfunc between initX1 and initX2 to xacc. Returns (status, Xfinal, Yfinal): 0 "
             "found, -1 no sign change, -2 evaluation limit, -3 bad arguments, -4 stopped, -5 a NaN value, "
             "-6 a sign change without a zero (a pole or a jump); status_description('rootfind', status) "
             "gives each one's words.");
  def_search(cls, "minmaxfind", &RootX::minmaxfind,
             "An extremum of userfunc strictly between initX1 and initX2 to xacc. Returns (status, Xfinal, "
             "Yfinal): 1 a minimum, 2 a maximum, -1 none inside, -2 to -5 as for rootfind; "
             "status_description('minmaxfind', status) gives each one's words.");
}

}  // namespace orvalisx::python
