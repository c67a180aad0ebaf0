// LeastSqX: least-squares fitting of a polynomial or a host model, and access to the fitted model.
#ifndef ORVALISX_LEASTSQX_HPP_
#define ORVALISX_LEASTSQX_HPP_

#include <span>

#include "orvalisx/control.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// Fits a model with numco coefficients to points with standard deviations.
/// The fitted model (coefficients, their deviations, chi-square) and the
/// evaluation cells behind xx and yy belong to the thread and are shared by
/// every LeastSqX on it; numcoeff belongs to the instance.
class ORVALISX_API LeastSqX : public Control {
 public:
  /// The "created" event; the control belongs to container (default: the thread's own).
  explicit LeastSqX(Container& container = StandaloneContainer::for_thread());

  void InitNew() override;
  /// Loads "numpoints", "numcoeff", "xx" and "yy".
  void ReadProperties() override;
  /// Saves "xx" and "yy".
  void WriteProperties() override;

  /// Fits numco coefficients to numpoints points (xd, yd, sigd). userfunc is
  /// the model (it reads xx and getcoefficients and sets yy); an empty one
  /// selects the polynomial co[0] + co[1] x + ... co[numco-1] x^(numco-1).
  /// A sigma not above 0 (or NaN) counts as 1. co holds the starting values
  /// and receives the fitted ones, stddev their standard deviations,
  /// ChiSquare the chi-square. Returns the library's status (0 converged;
  /// the negative KESTRUM_LS_* numbers), or -1 when a run-time error ended
  /// the fit (numco above faces::kMaxFitCoefficients, a fault in the model,
  /// the library missing), in which case co, stddev and ChiSquare are
  /// untouched. A negative count raises the subscript error (9); an
  /// exception other than RuntimeError thrown by userfunc reaches the caller
  /// once the library has returned. faces::status_description tells what
  /// each status means.
  Long FitData(Long numpoints, Long numco, const Double& xd, const Double& yd, const Double& sigd,
               const UserFunc& userfunc, Double& co, Double& stddev, Double& ChiSquare);
  /// The same over spans; a span shorter than the counts need raises the
  /// subscript error (9) before anything is read or written.
  Long FitData(Long numpoints, Long numco, std::span<const Double> xd, std::span<const Double> yd,
               std::span<const Double> sigd, const UserFunc& userfunc, std::span<Double> co,
               std::span<Double> stddev, Double& ChiSquare);

  /// The built-in model: yy := sum of coefficient k times xx^(k-1), storing
  /// the powers as the basis values. An arithmetic fault raises 6 or 11.
  void polynomial_basis();

  /// Coefficient i + 1 of the thread's last fit (i = -1 gives slot 0).
  /// Raises 6 for the largest Long and 9 for any other i outside
  /// -1..faces::kMaxFitCoefficients - 1.
  Double getcoefficients(Long i) const;

  /// The coefficient count of this instance's last fit, or as loaded.
  Long numcoeff() const { return numcoeff_; }

  /// The abscissa the model is evaluated at (a copy of the thread's cell).
  Double xx();
  /// Stores value in this instance only; raises 382 in design mode.
  void xx(Double value);
  /// The model value cell of the thread.
  Double yy();
  /// Stores the model value in the thread's cell; raises 382 in design mode.
  void yy(Double value);

  /// Sets the thread's layout switch; it does not affect LeastSqX.
  void is_c_code(Boolean value);

 private:
  /// Stores value in the thread's coefficient slot i (it touches no
  /// instance, so FitData calls it also once a change notice has destroyed
  /// this control); returns 1, raises 9 for i outside 0..faces::kMaxFitCoefficients.
  static Long setcoefficient(Long i, Double value);
  void set_numcoeff(Long value);

  Double xx_ = 0.0;
  Double yy_ = 0.0;
  Long numpoints_ = 0;
  Long numcoeff_ = 0;
};

}  // namespace orvalisx

#endif  // ORVALISX_LEASTSQX_HPP_
