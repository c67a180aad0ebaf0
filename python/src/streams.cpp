// Array runs of the streaming members, for the Pythonic filter objects: one loop in C++ per array, no GIL.
#include <array>
#include <cstddef>

#include "arrays.hpp"
#include "orvalisx/sigprocx_extras.hpp"

namespace orvalisx::python {

namespace {

using Self = Hosted<SigProcX>;

/// Runs step(sample, outputs) over every sample of a float64 vector and
/// returns the Outputs output arrays as a tuple of float64 arrays.
template <std::size_t Outputs, class Step>
py::tuple run_stream(py::handle samples, Step step) {
  auto x = read_array<Double>(samples, "x");
  std::array<py::array_t<Double>, Outputs> outputs;
  std::array<Double*, Outputs> out;
  for (std::size_t k = 0; k < Outputs; ++k) {
    outputs[k] = py::array_t<Double>(static_cast<py::ssize_t>(x.size()));
    out[k] = outputs[k].mutable_data();
  }
  without_gil([&] {
    std::array<Double, Outputs> values{};
    for (std::size_t i = 0; i < x.size(); ++i) {
      step(i, x[i], values);
      for (std::size_t k = 0; k < Outputs; ++k) out[k][i] = values[k];
    }
  });
  py::tuple result(Outputs);
  for (std::size_t k = 0; k < Outputs; ++k) result[k] = std::move(outputs[k]);
  return result;
}

}  // namespace

void bind_streams(py::module_& m) {
  m.def(
      "_iir_run",
      [](Self& s, py::handle x, Double frequency_cutoff, Double frequency_sample, bool design_first) {
        auto samples = read_array<Double>(x, "x");
        py::array_t<Double> low(static_cast<py::ssize_t>(samples.size()));
        py::array_t<Double> high(static_cast<py::ssize_t>(samples.size()));
        std::span<Double> lowpass(low.mutable_data(), samples.size()),
            highpass(high.mutable_data(), samples.size());
        const Long status = without_gil([&] {
          return iir_filter_samples(s, design_first ? True : False, samples, frequency_cutoff,
                                    frequency_sample, lowpass, highpass);
        });
        if (status != 0) raise_error(status);
        return py::make_tuple(std::move(low), std::move(high));
      },
      py::arg("control"), py::arg("x"), py::arg("frequency_cutoff"), py::arg("frequency_sample"),
      py::arg("design_first"),
      "IIR_Filter over every sample of x (the first one designs the filter if asked).");
  m.def(
      "_fir_run",
      [](Self& s, py::handle x, Whole<Long, "num_filter_weights"> num_filter_weights,
         py::handle filter_weights) {
        auto weights = read_array<Double>(filter_weights, "filter_weights");
        py::tuple outputs = run_stream<1>(x, [&](std::size_t, Double sample, std::array<Double, 1>& v) {
          s.FIR_Filter(False, sample, num_filter_weights, weights, v[0]);
        });
        return py::object(outputs[0]);
      },
      py::arg("control"), py::arg("x"), py::arg("num_filter_weights"), py::arg("filter_weights"),
      "FIR_Filter steps over every sample of x.");
  m.def(
      "_new_stream",
      [m] {
        py::object control = m.attr("SigProcX")(quiet_container());
        // A new instance restarts the thread's band split; this one restarts a split no one uses.
        BandSplit unused;
        OwnBandSplit aside(unused);
        control.attr("InitNew")();
        return control;
      },
      "A new SigProcX for a filter object: in a container of its own, with the thread's band split "
      "untouched.");
  m.def(
      "_bands_run",
      [](Self& s, py::handle split_levels, py::handle x) {
        // The object's split (low, high, restart) stands in for the thread's while its samples run.
        auto levels = written_array<Double>(split_levels, "split");
        if (levels.size() != 3) throw py::value_error("split must hold low, high and restart");
        BandSplit split{levels[0], levels[1], levels[2] != 0.0 ? True : False};
        struct KeepLevels {
          std::span<Double> levels;
          const BandSplit& split;
          ~KeepLevels() {
            levels[0] = split.low;
            levels[1] = split.high;
            levels[2] = split.restart != False ? 1.0 : 0.0;
          }
        } keep{levels, split};
        OwnBandSplit own(split);  // ends before keep stores the levels
        return run_stream<3>(x, [&](std::size_t, Double sample, std::array<Double, 3>& v) {
          s.Data(sample, v[0], v[1], v[2]);
        });
      },
      py::arg("control"), py::arg("split"), py::arg("x"),
      "Data (the three-band split) over every sample of x, on the object's split instead of the thread's.");
  m.def(
      "_alpha_beta_run",
      [](Self& s, py::handle x) {
        return run_stream<2>(x, [&](std::size_t, Double sample, std::array<Double, 2>& v) {
          s.alpha_beta(sample, v[0], v[1]);
        });
      },
      py::arg("control"), py::arg("x"), "alpha_beta over every sample of x.");
}

}  // namespace orvalisx::python
