// KalmanFtX: the Kalman member over first elements and over spans, and the layout switch.
#include "orvalisx/kalmanftx.hpp"

#include <cstdint>

#include "frame/span_args.hpp"
#include "frame/thread_state.hpp"
#include "kalman/kalman_step.hpp"

namespace orvalisx {

namespace {

using detail::first_of;
using detail::require_elements;

}  // namespace

KalmanFtX::KalmanFtX(Container& container) : Control("KalmanFtX", container) {}

void KalmanFtX::is_c_code(Boolean value) { detail::thread_state().is_c_code = value; }

Long KalmanFtX::Kalman(const Double& Z, const Double& r, Double& x, Double& P, const Double& H, const Double& Q,
                       const Double& Phi, Long Num_states, Long Num_measurements) {
  return detail::kalman::kalman(Z, r, x, P, H, Q, Phi, Num_states, Num_measurements);
}

Long KalmanFtX::Kalman(std::span<const Double> Z, std::span<const Double> r, std::span<Double> x,
                       std::span<Double> P, std::span<const Double> H, std::span<const Double> Q,
                       std::span<const Double> Phi, Long Num_states, Long Num_measurements) {
  const Long ns = Num_states, nm = Num_measurements;
  require_elements(Z.size(), nm);
  require_elements(r.size(), detail::table_elements(nm, nm));
  require_elements(x.size(), ns);
  require_elements(P.size(), detail::table_elements(ns, ns));
  require_elements(H.size(), detail::table_elements(nm, ns));
  require_elements(Q.size(), detail::table_elements(ns, ns));
  require_elements(Phi.size(), detail::table_elements(ns, ns));
  const Double stand_in_read = 0.0;
  Double stand_in_x = 0.0, stand_in_p = 0.0;
  return Kalman(first_of(Z, stand_in_read), first_of(r, stand_in_read), first_of(x, stand_in_x),
                first_of(P, stand_in_p), first_of(H, stand_in_read), first_of(Q, stand_in_read),
                first_of(Phi, stand_in_read), ns, nm);
}

}  // namespace orvalisx
