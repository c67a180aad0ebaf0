// KalmanFtX: one predict-and-update step of a linear Kalman filter over caller-held state and covariance.
#ifndef ORVALISX_KALMANFTX_HPP_
#define ORVALISX_KALMANFTX_HPP_

#include <span>

#include "orvalisx/control.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// One step of a discrete linear Kalman filter per call of Kalman. The caller
/// keeps the state x and its covariance P between steps; the control keeps
/// nothing from one call to the next and persists no property.
class ORVALISX_API KalmanFtX : public Control {
 public:
  /// The "created" event; the control belongs to container (default: the thread's own).
  explicit KalmanFtX(Container& container = StandaloneContainer::for_thread());

  /// With Ns = Num_states and Nm = Num_measurements: predicts
  /// x := Phi.x and P := Phi.P.Phi' + Q, computes the gain
  /// K := P.H'.(H.P.H' + R)^-1 and corrects P := (I - K.H).P and
  /// x := x + K.(Z - H.x). Z has Nm elements, x has Ns; r is Nm x Nm,
  /// H is Nm x Ns, P, Q and Phi are Ns x Ns, laid out as is_c_code says:
  /// row-major with counts as dimensions, or column-major with upper bounds
  /// as dimensions (each column one element longer than used).
  /// Returns 0. Every failure is a RuntimeError, and x and P are then
  /// unchanged: 9 for a negative count or Nm above
  /// faces::kMaxKalmanMeasurements, 6 or 11 for a float fault in a result, 11
  /// when H.P.H' + R is singular, 53 or 453 when Kestrum cannot be reached, 7
  /// when memory is exhausted.
  Long Kalman(const Double& Z, const Double& r, Double& x, Double& P, const Double& H, const Double& Q,
              const Double& Phi, Long Num_states, Long Num_measurements);

  /// The same step over spans; a span shorter than the elements the step
  /// reaches raises the subscript error (9) before anything is touched.
  Long Kalman(std::span<const Double> Z, std::span<const Double> r, std::span<Double> x, std::span<Double> P,
              std::span<const Double> H, std::span<const Double> Q, std::span<const Double> Phi,
              Long Num_states, Long Num_measurements);

  /// Sets the thread's layout switch: True for row-major (C) matrices.
  void is_c_code(Boolean value);
};

}  // namespace orvalisx

#endif  // ORVALISX_KALMANFTX_HPP_
