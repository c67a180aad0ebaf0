// KalmanFtX for Python: one Kalman step in place on float64 arrays, without the GIL.
#include "arrays.hpp"

namespace orvalisx::python {

void bind_kalmanftx(py::module_& m) {
  auto cls = bind_control<KalmanFtX>(m, "KalmanFtX",
                                     "One predict-and-update step of a linear Kalman filter over "
                                     "caller-held state x and covariance P.");
  cls.def(
      "Kalman",
      [](Hosted<KalmanFtX>& k, py::handle Z, py::handle r, py::handle x, py::handle P, py::handle H,
         py::handle Q, py::handle Phi, Whole<Long, "Num_states"> Num_states,
         Whole<Long, "Num_measurements"> Num_measurements) {
        auto z = read_array<Double>(Z, "Z");
        auto rr = read_array<Double>(r, "r", Reach::Table);
        auto state = written_array<Double>(x, "x");
        auto covariance = written_array<Double>(P, "P", Reach::Table);
        auto h = read_array<Double>(H, "H", Reach::Table);
        auto q = read_array<Double>(Q, "Q", Reach::Table);
        auto phi = read_array<Double>(Phi, "Phi", Reach::Table);
        return without_gil(
            [&] { return k.Kalman(z, rr, state, covariance, h, q, phi, Num_states, Num_measurements); });
      },
      py::arg("Z"), py::arg("r"), py::arg("x"), py::arg("P"), py::arg("H"), py::arg("Q"), py::arg("Phi"),
      py::arg("Num_states"), py::arg("Num_measurements"),
      "Predicts x := Phi x, P := Phi P Phi' + Q, and corrects both with the measurement Z (gain "
      "K = P H' (H P H' + r)^-1), in place. Matrices are C-contiguous when is_c_code is True, otherwise "
      "Fortran-contiguous with upper bounds as dimensions. Returns 0; every failure raises, with x and P "
      "unchanged.");
  bind_is_c_code(cls);
}

}  // namespace orvalisx::python
