// SigProcX for Python: filters, interpolation and the tracker; scalars the members write come back in a tuple.
#include <pybind11/stl.h>

#include <tuple>

#include "arrays.hpp"

namespace orvalisx::python {

namespace {

using Self = Hosted<SigProcX>;

/// A persisted property: the getter and the setter of one name (Arg: the setter's argument).
template <class T, ArgumentName Name, class Arg = T>
void def_persisted(py::class_<Self, Control>& cls, T (SigProcX::*get)() const, void (SigProcX::*set)(T),
                   const char* doc) {
  cls.def_property(
      Name.name, [get](const Self& s) { return (s.*get)(); }, [set](Self& s, Arg value) { (s.*set)(value); },
      doc);
}

}  // namespace

void bind_sigprocx(py::module_& m) {
  auto cls = bind_control<SigProcX>(
      m, "SigProcX",
      "Streaming filters one sample per call, interpolation and an alpha-beta tracker. Scalars a member "
      "writes are returned after its result, in a tuple.");
  bind_is_c_code(cls);
  def_persisted<Long, "Low_pass_kernal", Whole<Long, "Low_pass_kernal">>(
      cls, &SigProcX::Low_pass_kernal, &SigProcX::Low_pass_kernal,
      "Smoothing length of the slow band of Data.");
  def_persisted<Long, "High_pass_kernal", Whole<Long, "High_pass_kernal">>(
      cls, &SigProcX::High_pass_kernal, &SigProcX::High_pass_kernal,
      "Smoothing length of the fast band of Data.");
  cls.def(
      "Data",
      [](Self& s, Double x) {
        Double lowpass = 0.0, midpass = 0.0, highpass = 0.0;
        const Long status = without_gil([&] { return s.Data(x, lowpass, midpass, highpass); });
        return std::make_tuple(status, lowpass, midpass, highpass);
      },
      py::arg("x"),
      "Three-band split of one sample by the thread's two smoothers: returns (0, lowpass, midpass, "
      "highpass); a floating-point fault raises.");
  cls.def(
      "interpolate",
      [](Self& s, Whole<Long, "numpoints"> numpoints, py::handle x, py::handle y, Double xwant) {
        auto xs = read_array<Double>(x, "x");
        auto ys = read_array<Double>(y, "y");
        return without_gil([&] { return s.interpolate(numpoints, xs, ys, xwant); });
      },
      py::arg("numpoints"), py::arg("x"), py::arg("y"), py::arg("xwant"),
      "The line through two points or the parabola through three neighbouring points at xwant; every "
      "run-time error gives 0.");
  cls.def_property(
      "Init_Filter", [](const Self& s) { return s.Init_Filter(); },
      [](Self& s, BooleanArg<"Init_Filter"> value) { s.Init_Filter(value.value); },
      "The stored flag; reading it in run mode raises error 393. Assigning any value restarts the "
      "thread's band split.");
  cls.def(
      "alpha_beta",
      [](Self& s, Double x) {
        Double alpha = 0.0, beta = 0.0;
        const Long status = without_gil([&] { return s.alpha_beta(x, alpha, beta); });
        return std::make_tuple(status, alpha, beta);
      },
      py::arg("x"), (std::string(SigProcX::alpha_beta_description) +
                     ": one tracker step, returns (0, estimate, rate per call).")
                        .c_str());
  def_persisted<Double, "Alpha_Gain">(cls, &SigProcX::Alpha_Gain, &SigProcX::Alpha_Gain,
                                      "Position gain of alpha_beta.");
  def_persisted<Double, "Beta_Gain">(cls, &SigProcX::Beta_Gain, &SigProcX::Beta_Gain,
                                     "Rate gain of alpha_beta.");
  cls.def(
      "Spline_interpolate",
      [](Self& s, BooleanArg<"initialize"> initialize, Whole<Long, "numpoints"> numpoints, py::handle x,
         py::handle y, Double xwant) {
        auto xs = read_array<Double>(x, "x");
        auto ys = read_array<Double>(y, "y");
        return without_gil([&] { return s.Spline_interpolate(initialize.value, numpoints, xs, ys, xwant); });
      },
      py::arg("initialize"), py::arg("numpoints"), py::arg("x"), py::arg("y"), py::arg("xwant"),
      "The natural cubic spline through the points at xwant; initialize True (and numpoints > 2) computes "
      "the second derivatives first.");
  cls.def(
      "IIR_Filter",
      [](Self& s, BooleanArg<"init"> init, Double x, Double frequency_cutoff, Double frequency_sample) {
        Double lowpass = 0.0, highpass = 0.0;
        const Long status = without_gil(
            [&] { return s.IIR_Filter(init.value, x, frequency_cutoff, frequency_sample, lowpass, highpass); });
        return std::make_tuple(status, lowpass, highpass);
      },
      py::arg("init"), py::arg("x"), py::arg("frequency_cutoff"), py::arg("frequency_sample"),
      "First-order low-pass and its high-pass complement, one sample per call: returns (status, "
      "lowpass, highpass); status is 0 or the number of the error that stopped it (outputs it did not "
      "write come back as 0.0).");
  cls.def(
      "FIR_Filter",
      [](Self& s, BooleanArg<"init"> init, Double x, Whole<Long, "num_filter_weights"> num_filter_weights,
         py::handle filter_weights) {
        auto weights = read_array<Double>(filter_weights, "filter_weights");
        Double filter_data = 0.0;
        const Variant result =
            without_gil([&] { return s.FIR_Filter(init.value, x, num_filter_weights, weights, filter_data); });
        return std::make_tuple(to_python(result), filter_data);
      },
      py::arg("init"), py::arg("x"), py::arg("num_filter_weights"), py::arg("filter_weights"),
      ("Symmetric FIR filter: a non-zero init builds the taps from num_filter_weights weights (a power of "
       "2 up to " +
       std::to_string(faces::kMaxFirWeights) +
       "; other lengths show a message box), otherwise x enters the ring. Returns (0, output).")
          .c_str());
}

}  // namespace orvalisx::python
