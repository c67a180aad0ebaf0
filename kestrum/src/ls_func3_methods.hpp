// The two fitting methods of LS_FUNC3: linear least squares and Levenberg-Marquardt.
#ifndef KESTRUM_LS_FUNC3_METHODS_HPP_
#define KESTRUM_LS_FUNC3_METHODS_HPP_

#include <Eigen/Dense>

#include <optional>

#include "ls_func3_model.hpp"

namespace kestrum::ls {

/// A model linear in its adjusted coefficients, evaluated at every point:
/// rows of basis values and ordinates less the held coefficients' part,
/// both divided by the point's sigma.
struct LinearDesign {
  Eigen::MatrixXd a;
  Eigen::VectorXd b;
  /// Whether every row's basis values are the powers 1, x, x^2 ... of its
  /// abscissa (to within rounding). The wide solve then forms the powers
  /// itself, free of the rounding of the double basis values.
  bool powers = false;
  const FitProblem* problem = nullptr;  // the points, 1-based
  std::vector<int32_t> exponents;        // of the adjusted coefficients, in order
  std::vector<int32_t> held_exponents;   // of the held ones
  std::vector<double> held_values;
};

/// A model value within this relative distance of the linear prediction
/// (sum of the magnitudes of its terms) counts as linear.
constexpr double kLinearTolerance = 1e-10;

/// Whether basis values 0..m-1 are 1, x, x^2 ... to within rounding.
bool powers_of(const double* basis, int32_t m, double x);

/// Evaluates the model at every point with the basis slots first set to NaN.
/// The design when the model wrote finite basis values at each point and its
/// value agrees with them; nullopt otherwise (a model to fit iteratively).
std::optional<LinearDesign> linear_design(FitProblem& problem);

/// For a model that writes no basis values: the model at coefficient vector
/// 0 and at each unit vector over the adjusted coefficients gives the basis
/// values as differences; the design when the model agrees with them at the
/// starting values and at a second, mixed point, at every point; nullopt
/// otherwise. The slots hold the starting values again on return.
std::optional<LinearDesign> probed_linear_design(FitProblem& problem);

/// Weighted linear least squares by column-pivoted Householder QR, redone in
/// binary128 when the double solution's error bound is not small enough.
FitResult fit_linear(LinearDesign design);

/// Levenberg-Marquardt from the coefficients in the slots, on central
/// differences; the covariance from a Richardson-extrapolated Jacobian.
FitResult fit_levenberg_marquardt(FitProblem& problem);

/// Standard deviations sqrt(diag((J^T J)^-1)) from the R factor of J P = Q R
/// (columns in the order of J); false when R is singular.
bool deviations_from_r(const Eigen::MatrixXd& r, const Eigen::VectorXi& order,
                       std::vector<double>& deviations);

}  // namespace kestrum::ls

#endif  // KESTRUM_LS_FUNC3_METHODS_HPP_
