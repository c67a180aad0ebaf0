// The fit problem of LS_FUNC3: its arguments, the model calls and the early exits.
#ifndef KESTRUM_LS_FUNC3_MODEL_HPP_
#define KESTRUM_LS_FUNC3_MODEL_HPP_

#include <cmath>
#include <cstdint>
#include <vector>

#include "kestrum.h"

namespace kestrum::ls {

/// Ends a fit early with a status; caught by LS_FUNC3 before it returns.
struct FitExit {
  int32_t status;
};

/// The arguments of one LS_FUNC3 call, 1-based as the caller holds them,
/// and the model calls over them.
class FitProblem {
 public:
  FitProblem(const double* x, const double* y, const double* sig, int32_t npts, double* coef,
             const int32_t* flags, int32_t ncoef, double* eval_x, double* eval_y, double* basis,
             const kestrum_function* model)
      : x_(x), y_(y), sig_(sig), npts_(npts), coef_(coef), ncoef_(ncoef), eval_x_(eval_x),
        eval_y_(eval_y), basis_(basis), model_(model) {
    for (int32_t k = 1; k <= ncoef; ++k)
      if (flags[k] != 0) free_.push_back(k);
  }

  int32_t points() const { return npts_; }
  int32_t coefficients() const { return ncoef_; }
  /// The slots (1-based) of the adjusted coefficients, ascending.
  const std::vector<int32_t>& free_slots() const { return free_; }
  int32_t free_count() const { return static_cast<int32_t>(free_.size()); }

  /// The abscissas, ordinates and deviations as 0-based arrays of points().
  const double* abscissas() const { return x_ + 1; }
  const double* ordinates() const { return y_ + 1; }
  const double* deviations() const { return sig_ + 1; }
  double x(int32_t i) const { return x_[i]; }
  double y(int32_t i) const { return y_[i]; }
  double sig(int32_t i) const { return sig_[i]; }
  double& coef(int32_t k) { return coef_[k]; }
  double* basis() { return basis_; }

  /// The model at point i with the coefficients now in the slots. Ends the
  /// fit with the aborted status when the model asks to stop.
  double value_at(int32_t i) {
    *eval_x_ = x_[i];
    if (model_->call(model_->ctx) != 0) throw FitExit{KESTRUM_LS_ABORTED};
    ++evaluations_;
    return *eval_y_;
  }

  /// Leaves the cells as a model call at abscissa x giving value would.
  void set_cells(double x, double value) {
    *eval_x_ = x;
    *eval_y_ = value;
  }

  /// Writes the adjusted coefficients from a vector in free-slot order.
  template <class Vector>
  void set_free(const Vector& values) {
    for (int32_t j = 0; j < free_count(); ++j) coef_[free_[j]] = values[j];
  }

  /// The weighted residuals (f - y) / sig at the coefficients now in the
  /// slots, into r (0-based); false when one of them is not finite.
  template <class Vector>
  bool residuals(Vector& r) {
    bool finite = true;
    for (int32_t i = 1; i <= npts_; ++i) {
      double value = (value_at(i) - y_[i]) / sig_[i];
      r[i - 1] = value;
      finite = finite && std::isfinite(value);
    }
    return finite;
  }

  /// Chi-square at the coefficients now in the slots; the non-finite status
  /// when the model gives a non-finite value.
  double chi_square() {
    long double sum = 0.0L;
    for (int32_t i = 1; i <= npts_; ++i) {
      double r = (value_at(i) - y_[i]) / sig_[i];
      if (!std::isfinite(r)) throw FitExit{KESTRUM_LS_NOT_FINITE};
      sum += static_cast<long double>(r) * r;
    }
    return static_cast<double>(sum);
  }

  /// Model calls made so far.
  long evaluations() const { return evaluations_; }

  /// Counts one iteration: a step the method solved for (a linear solve,
  /// a Levenberg-Marquardt or Gauss-Newton step, whether it is kept or not).
  void count_iteration() { ++iterations_; }
  /// Iterations counted so far.
  long iterations() const { return iterations_; }

 private:
  const double* x_;
  const double* y_;
  const double* sig_;
  int32_t npts_;
  double* coef_;
  int32_t ncoef_;
  double* eval_x_;
  double* eval_y_;
  double* basis_;
  const kestrum_function* model_;
  std::vector<int32_t> free_;
  long evaluations_ = 0;
  long iterations_ = 0;
};

/// What a fitting method hands back: the fitted adjusted coefficients and
/// their standard deviations (free-slot order), chi-square, and a status.
struct FitResult {
  int32_t status = KESTRUM_OK;
  std::vector<double> coefficients;
  std::vector<double> deviations;
  double chi_square = 0.0;
};

}  // namespace kestrum::ls

#endif  // KESTRUM_LS_FUNC3_MODEL_HPP_
