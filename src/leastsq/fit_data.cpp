// LeastSqX::FitData: the caller's data into 1-based working arrays, the library fit, the results back.
#include <algorithm>
#include <cstdint>

#include "frame/member.hpp"
#include "frame/span_args.hpp"
#include "frame/thread_state.hpp"
#include "frame/work_array.hpp"
#include "kestrum_binding/functions.hpp"
#include "kestrum_binding/host_function.hpp"
#include "leastsq/fit_workspace.hpp"
#include "leastsq/point_arrays.hpp"
#include "leastsq/polynomial_basis.hpp"
#include "orvalisx/leastsqx.hpp"
#include "orvalisx/views.hpp"

namespace orvalisx {

namespace {

/// A view over caller memory the member only reads.
cpointer_double read_view(const Double& first) {
  cpointer_double view;
  view.setpointer(const_cast<Double&>(first));
  return view;
}

cpointer_double write_view(Double& first) {
  cpointer_double view;
  view.setpointer(first);
  return view;
}

using detail::first_of;
using detail::require_elements;

}  // namespace

Long LeastSqX::FitData(Long numpoints, Long numco, const Double& xd, const Double& yd, const Double& sigd,
                       const UserFunc& userfunc, Double& co, Double& stddev, Double& ChiSquare) {
  return detail::run_member([&]() -> Long {
    detail::ThreadState& state = detail::thread_state();
    detail::FitWorkspace& fit = detail::fit_workspace();

    // 1-2. The working arrays (a negative count fails here) and the views.
    detail::leastsq::PointArrays points(numpoints);
    Double* const abscissa = points.abscissa();
    Double* const ordinate = points.ordinate();
    Double* const deviation = points.deviation();
    detail::WorkArray<Double> start(0, numco);
    cpointer_double x_view = read_view(xd), y_view = read_view(yd), sig_view = read_view(sigd);
    cpointer_double co_view = write_view(co), stddev_view = write_view(stddev);

    // 3-5. The counts and the caller's data, copied whole (an offset beyond
    // the views' reach raises 6 before any element is read).
    fit.coef_count = numco;
    if (numpoints > 0) {
      std::copy_n(x_view.range(0, numpoints), numpoints, abscissa + 1);
      std::copy_n(y_view.range(0, numpoints), numpoints, ordinate + 1);
      std::copy_n(sig_view.range(0, numpoints), numpoints, deviation + 1);
    }
    for (Long k = 1; k <= fit.coef_count; ++k) start[k] = co_view.ptr(k - 1);

    // 6. From here on a run-time error ends the fit with -1. The library has
    // not iterated yet.
    detail::thread_fit_iterations = 0;
    return detail::trapped(Long{-1}, [&]() -> Long {
      // The change notice may destroy this control: from here on the fit
      // uses only the thread's state and the call's own arrays.
      set_numcoeff(numco);
      fit.point_count = numpoints;
      for (Long k = 1; k <= numpoints; ++k)
        if (!(deviation[k] > 0.0)) deviation[k] = 1.0;
      for (Long k = 1; k <= fit.coef_count; ++k) setcoefficient(k, start[k]);
      for (Long k = 1; k <= fit.coef_count; ++k) fit.fit_flags[k] = 1;

      // The built-in polynomial goes to the library's polynomial entry point,
      // which forms the design itself and calls the model only where that
      // meets an overflow or a NaN, so that the model raises its own fault.
      UserFunc built_in = [&state, &fit] { detail::leastsq::evaluate_polynomial(state, fit); };
      detail::kestrum::HostFunction model(userfunc ? userfunc : built_in);
      auto* library_fit = userfunc ? detail::kestrum::LS_FUNC3 : detail::kestrum::LS_FUNC3_POLYNOMIAL;
      Long status = library_fit(abscissa, ordinate, deviation, fit.point_count, fit.coef_table.data(),
                                fit.fit_flags.data(), fit.coef_count, &state.eval_x, &state.eval_y,
                                fit.basis_table.data(), &fit.chi_square, model.abi());
      // Read before a fault of the model is raised, so that a failed fit
      // reports how far it got too.
      detail::thread_fit_iterations = detail::kestrum::LS_FUNC3_ITERATIONS().value_or(-1);
      model.rethrow();

      // 14-15. The results into the caller's arrays. A fit started from
      // inside the model may have changed coef_count: never more than the
      // caller's numco elements are written.
      const Long written = std::min(fit.coef_count, numco);
      for (Long k = 1; k <= written; ++k) {
        co_view.ptr(k - 1, fit.coef_table[k]);
        stddev_view.ptr(k - 1, fit.basis_table[k]);
      }
      ChiSquare = fit.chi_square;
      return status;
    });
  });
}

Long LeastSqX::FitData(Long numpoints, Long numco, std::span<const Double> xd, std::span<const Double> yd,
                       std::span<const Double> sigd, const UserFunc& userfunc, std::span<Double> co,
                       std::span<Double> stddev, Double& ChiSquare) {
  return detail::run_member([&] {
    require_elements(xd.size(), numpoints);
    require_elements(yd.size(), numpoints);
    require_elements(sigd.size(), numpoints);
    require_elements(co.size(), numco);
    require_elements(stddev.size(), numco);
    const Double read_stand_in = 0.0;
    Double co_stand_in = 0.0, stddev_stand_in = 0.0;
    return FitData(numpoints, numco, first_of(xd, read_stand_in), first_of(yd, read_stand_in),
                   first_of(sigd, read_stand_in), userfunc, first_of(co, co_stand_in),
                   first_of(stddev, stddev_stand_in), ChiSquare);
  });
}

}  // namespace orvalisx
