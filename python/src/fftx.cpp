// FFTX for Python: the four transforms in place on float64 arrays, without the GIL.
#include "arrays.hpp"

namespace orvalisx::python {

namespace {

using Interleaved = Long (FFTX::*)(std::span<Double>, Long);
using Split = Long (FFTX::*)(std::span<Double>, std::span<Double>, Long);

void def_interleaved(py::class_<Hosted<FFTX>, Control>& cls, const char* name, Interleaved member,
                     const char* doc) {
  cls.def(
      name,
      [member](Hosted<FFTX>& fft, py::handle Data, Whole<Long, "number_of_data"> number_of_data) {
        auto data = written_array<Double>(Data, "Data");
        return without_gil([&] { return (fft.*member)(data, number_of_data); });
      },
      py::arg("Data"), py::arg("number_of_data"), doc);
}

void def_split(py::class_<Hosted<FFTX>, Control>& cls, const char* name, Split member, const char* doc) {
  cls.def(
      name,
      [member](Hosted<FFTX>& fft, py::handle Datareal, py::handle Dataimaginary,
               Whole<Long, "number_of_data"> number_of_data) {
        auto real = written_array<Double>(Datareal, "Datareal");
        auto imaginary = written_array<Double>(Dataimaginary, "Dataimaginary");
        return without_gil([&] { return (fft.*member)(real, imaginary, number_of_data); });
      },
      py::arg("Datareal"), py::arg("Dataimaginary"), py::arg("number_of_data"), doc);
}

}  // namespace

void bind_fftx(py::module_& m) {
  auto cls = bind_control<FFTX>(m, "FFTX",
                                "Complex transforms in place, forward exp(-2 pi i jk / n) and inverse "
                                "(unscaled), with an optional Welch window.");
  bind_is_c_code(cls);
  def_interleaved(cls, "FFT", &FFTX::FFT,
                  "Forward transform in place of number_of_data points of a float64 array (point i: real "
                  "part at 2i, imaginary part at 2i+1), Welch-windowed when Window_Welch is True. Returns "
                  "the transform's status; a short array raises error 9.");
  def_interleaved(cls, "IFFT", &FFTX::IFFT,
                  "Inverse transform in place, unscaled (FFT then IFFT gives number_of_data times the "
                  "input). Returns the status.");
  cls.def_property(
      "Window_Welch", [](const Hosted<FFTX>& fft) { return fft.Window_Welch(); },
      [](Hosted<FFTX>& fft, BooleanArg<"Window_Welch"> value) { fft.Window_Welch(value.value); },
      std::string(FFTX::Window_Welch_description).append(" (only True, -1, turns it on).").c_str());
  def_split(cls, "CFFT", &FFTX::CFFT,
            "Forward transform of separate real and imaginary float64 arrays, each replaced by its part "
            "of the result. Returns the status unchanged.");
  def_split(cls, "ICFFT", &FFTX::ICFFT,
            "Inverse transform of separate arrays, divided by number_of_data, so that CFFT then ICFFT "
            "restores the input. Returns the status.");
}

}  // namespace orvalisx::python
