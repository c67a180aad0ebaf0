// The orvalisx._orvalisx extension module: the seven controls and the frame over numpy arrays.
#include "bindings.hpp"
#include "orvalisx/version.h"

PYBIND11_MODULE(_orvalisx, m) {
  namespace python = orvalisx::python;
  m.doc() = "OrvalisX controls working in place on numpy arrays, as the C++ members do on caller memory.";
  m.attr("__version__") = std::to_string(ORVALISX_VERSION_MAJOR) + "." + std::to_string(ORVALISX_VERSION_MINOR) +
                          "." + std::to_string(ORVALISX_VERSION_PATCH);
  // pybind11 throws when a class is registered before its base class, and the control classes name
  // Control as their base. The order of these calls therefore matters: whatever registers Control
  // has to run before the controls' own bind functions.
  python::bind_frame(m);
  python::bind_fftx(m);
  python::bind_transforms(m);
  python::bind_sigprocx(m);
  python::bind_kalmanftx(m);
  python::bind_leastsqx(m);
  python::bind_sortx(m);
  python::bind_rootx(m);
  python::bind_encryptx(m);
  python::bind_streams(m);
  python::bind_face_rules(m);
  python::bind_search(m);
  python::bind_interpolation(m);
}
