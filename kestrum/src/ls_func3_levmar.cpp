// LS_FUNC3 for nonlinear models: MINPACK-style Levenberg-Marquardt on finite differences.
#include <unsupported/Eigen/LevenbergMarquardt>

#include <cmath>
#include <limits>

#include "ls_func3_methods.hpp"

namespace kestrum::ls {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Relative tolerances on the reduction of the sum of squares and on the step.
constexpr double kTolerance = 1e-15;
// Model evaluations over all points allowed per adjusted coefficient and one.
constexpr int kEvaluationsPerCoefficient = 1000;
// Runs from the last solution at most, while they still lower chi-square.
constexpr int kRuns = 10;
// Initial trust-region bounds, relative to the scaled coefficients, tried in turn.
constexpr double kStepFactors[] = {100.0, 1.0, 0.01};
// Gauss-Newton steps at most after Levenberg-Marquardt.
constexpr int kPolishSteps = 4;
// Near the minimum chi-square is flat: a polishing step may leave it higher
// by rounding only.
constexpr double kPolishSlack = 1e-10;

/// The size of coefficient value b that difference steps are relative to: |b|, or 1 for 0.
Eigen::VectorXd magnitudes(const Eigen::VectorXd& b) {
  return b.unaryExpr([](double v) { return v != 0.0 ? std::fabs(v) : 1.0; });
}

/// The difference step h for coefficient value b, adjusted so that b + h is
/// exact and the divisor is the step actually taken.
double exact_step(double b, double h) {
  double shifted = b + h;
  return shifted - b;
}

/// The weighted residuals (f - y) / sig over the adjusted coefficients, with
/// a central-difference Jacobian, as Eigen's Levenberg-Marquardt wants them.
class Residuals : public Eigen::DenseFunctor<double> {
 public:
  explicit Residuals(FitProblem& problem)
      : Eigen::DenseFunctor<double>(problem.free_count(), problem.points()), problem_(problem),
        plus_(problem.points()), minus_(problem.points()) {}

  // Non-finite residuals at a trial point are returned as they are: the
  // trust-region step rejects them. Once the method has started, each call
  // is at a step it solved for: one iteration.
  int operator()(const Eigen::VectorXd& b, Eigen::VectorXd& f) const {
    if (counting_steps_) problem_.count_iteration();
    problem_.set_free(b);
    problem_.residuals(f);
    return 0;
  }

  /// Runs body with each call counted as a step the method tried.
  template <class Body>
  void counting_steps(Body&& body) {
    struct Reset {
      bool& counting;
      ~Reset() { counting = false; }
    } reset{counting_steps_};
    counting_steps_ = true;
    body();
  }

  int df(const Eigen::VectorXd& b, Eigen::MatrixXd& jacobian) const {
    central_jacobian(b, std::cbrt(kEpsilon) * magnitudes(b), jacobian);
    return 2 * static_cast<int>(b.size());
  }

  /// Central differences with steps of about `steps`; a one-sided
  /// difference where a central one is not finite.
  void central_jacobian(const Eigen::VectorXd& b, const Eigen::VectorXd& steps, Eigen::MatrixXd& jacobian) const {
    jacobian.resize(values(), inputs());
    Eigen::VectorXd shifted = b;
    for (Eigen::Index j = 0; j < b.size(); ++j) {
      double h = exact_step(b[j], steps[j]);
      double up = b[j] + h, down = b[j] - h;
      shifted[j] = up;
      bool plus_finite = evaluate(shifted, plus_);
      shifted[j] = down;
      bool minus_finite = evaluate(shifted, minus_);
      shifted[j] = b[j];
      if (plus_finite && minus_finite) {
        jacobian.col(j) = (plus_ - minus_) / (up - down);
        continue;
      }
      Eigen::VectorXd centre(values());
      if (!evaluate(shifted, centre)) throw FitExit{KESTRUM_LS_NOT_FINITE};
      if (plus_finite)
        jacobian.col(j) = (plus_ - centre) / h;
      else if (minus_finite)
        jacobian.col(j) = (centre - minus_) / (b[j] - down);
      else
        throw FitExit{KESTRUM_LS_NOT_FINITE};
    }
    problem_.set_free(b);
  }

  /// Richardson extrapolation of two central differences (O(h^4) error),
  /// each coefficient stepped by a fraction of the scale on which the model
  /// varies with it: its magnitude, or less where a change of the
  /// coefficient far below its size moves the model by as much as the model
  /// itself (a peak's position against the peak's width).
  Eigen::MatrixXd accurate_jacobian(const Eigen::VectorXd& b) const {
    constexpr double kRelative = 1e-3;
    Eigen::VectorXd scale = magnitudes(b);
    Eigen::MatrixXd coarse, fine;
    central_jacobian(b, kRelative * scale, coarse);
    // The change of b_j that moves the weighted model by its norm, to first order.
    const double model_norm = weighted_model_norm(b);
    bool rescaled = false;
    for (Eigen::Index j = 0; j < b.size(); ++j) {
      const double reach = model_norm / coarse.col(j).norm();
      if (reach > 0.0 && reach < scale[j]) {
        scale[j] = reach;
        rescaled = true;
      }
    }
    if (rescaled) central_jacobian(b, kRelative * scale, coarse);
    central_jacobian(b, kRelative / 2.0 * scale, fine);
    return (4.0 * fine - coarse) / 3.0;
  }

 private:
  /// |f / sig| at b, from the residuals (f - y) / sig.
  double weighted_model_norm(const Eigen::VectorXd& b) const {
    evaluate(b, plus_);
    double sum = 0.0;
    for (int32_t i = 1; i <= problem_.points(); ++i) {
      const double value = plus_[i - 1] + problem_.y(i) / problem_.sig(i);
      sum += value * value;
    }
    return std::sqrt(sum);
  }

  bool evaluate(const Eigen::VectorXd& b, Eigen::VectorXd& f) const {
    problem_.set_free(b);
    return problem_.residuals(f);
  }

  FitProblem& problem_;
  mutable Eigen::VectorXd plus_;
  mutable Eigen::VectorXd minus_;
  bool counting_steps_ = false;
};

bool converged(Eigen::LevenbergMarquardtSpace::Status status) {
  using namespace Eigen::LevenbergMarquardtSpace;
  switch (status) {
    case RelativeReductionTooSmall:
    case RelativeErrorTooSmall:
    case RelativeErrorAndReductionTooSmall:
    case CosinusTooSmall:
    case FtolTooSmall:
    case XtolTooSmall:
    case GtolTooSmall:
      return true;
    default:
      return false;
  }
}

/// One fit from the starting coefficients: its coefficients, chi-square,
/// whether it ended within the evaluation limit, and the Jacobian there.
struct Attempt {
  Eigen::VectorXd b;
  double chi_square;
  bool within_limit = true;
  Eigen::MatrixXd jacobian;
  bool full_rank = false;
};

/// Levenberg-Marquardt with initial step bound factor * |D b|, then fresh
/// starts from its solution (a new trust region) while they lower
/// chi-square, then Gauss-Newton steps on an accurate Jacobian.
Attempt minimize(FitProblem& problem, Residuals& residuals, Eigen::VectorXd b, double chi_square,
                 double factor) {
  const Eigen::Index p = b.size();
  Eigen::VectorXd f(problem.points());
  Attempt attempt{b, chi_square, true, {}, false};
  for (int run = 0; run < kRuns; ++run) {
    Eigen::LevenbergMarquardt<Residuals> lm(residuals);
    lm.setFtol(kTolerance);
    lm.setXtol(kTolerance);
    lm.setGtol(0.0);
    lm.setFactor(factor);
    lm.setMaxfev(kEvaluationsPerCoefficient * (p + 1));
    Eigen::VectorXd trial = attempt.b;
    Eigen::LevenbergMarquardtSpace::Status status = lm.minimizeInit(trial);
    if (status == Eigen::LevenbergMarquardtSpace::ImproperInputParameters) break;
    // Eigen's minimize after its first evaluation, with every step it tries counted.
    residuals.counting_steps([&] {
      do status = lm.minimizeOneStep(trial);
      while (status == Eigen::LevenbergMarquardtSpace::Running);
    });
    double before = attempt.chi_square;
    problem.set_free(trial);
    if (problem.residuals(f) && f.squaredNorm() <= attempt.chi_square) {
      attempt.b = trial;
      attempt.chi_square = f.squaredNorm();
    }
    attempt.within_limit = converged(status);
    if (!(attempt.chi_square < before * (1.0 - 1e-14))) break;
  }

  attempt.jacobian = residuals.accurate_jacobian(attempt.b);
  for (int step = 0; step < kPolishSteps && attempt.within_limit; ++step) {
    problem.set_free(attempt.b);
    problem.residuals(f);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(attempt.jacobian);
    if (qr.rank() < p) break;
    problem.count_iteration();
    Eigen::VectorXd trial = attempt.b - qr.solve(f);
    problem.set_free(trial);
    if (!problem.residuals(f) || !(f.squaredNorm() <= attempt.chi_square * (1.0 + kPolishSlack))) break;
    bool settled = ((trial - attempt.b).cwiseAbs().array() <= kEpsilon * attempt.b.cwiseAbs().array()).all();
    attempt.b = trial;
    attempt.chi_square = std::min(attempt.chi_square, f.squaredNorm());
    attempt.jacobian = residuals.accurate_jacobian(attempt.b);
    if (settled) break;
  }
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(attempt.jacobian);
  attempt.full_rank = qr.rank() == p;
  return attempt;
}

}  // namespace

FitResult fit_levenberg_marquardt(FitProblem& problem) {
  const int32_t p = problem.free_count();
  Eigen::VectorXd start(p);
  for (int32_t j = 0; j < p; ++j) start[j] = problem.coef(problem.free_slots()[j]);

  Residuals residuals(problem);
  Eigen::VectorXd f(problem.points());
  if (!problem.residuals(f)) throw FitExit{KESTRUM_LS_NOT_FINITE};

  // MINPACK's bold first step, then more cautious ones when the fit runs out
  // of evaluations or ends where the Jacobian loses rank (a plateau).
  Attempt best{start, f.squaredNorm(), false, {}, false};
  for (double factor : kStepFactors) {
    Attempt attempt = minimize(problem, residuals, start, f.squaredNorm(), factor);
    bool sound = attempt.within_limit && attempt.full_rank;
    bool best_sound = best.within_limit && best.full_rank;
    if ((sound && !best_sound) || (sound == best_sound && attempt.chi_square < best.chi_square))
      best = std::move(attempt);
    if (sound) break;
  }

  FitResult result;
  // When no attempt improved on the start (its chi-square infinite or NaN
  // throughout), the start stays and there is no Jacobian to take statistics from.
  bool full_rank = false;
  if (best.jacobian.size() > 0) {
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(best.jacobian);
    Eigen::MatrixXd r = qr.matrixR().topLeftCorner(p, p).triangularView<Eigen::Upper>();
    full_rank = best.full_rank && deviations_from_r(r, qr.colsPermutation().indices(), result.deviations);
  }
  if (!best.within_limit) {
    // Out of evaluations: the best point stays, with what statistics it has.
    result.status = KESTRUM_LS_NO_CONVERGENCE;
    if (!full_rank) result.deviations.assign(static_cast<std::size_t>(p), 0.0);
  } else if (!full_rank) {
    throw FitExit{KESTRUM_LS_RANK_DEFICIENT};
  }
  problem.set_free(best.b);
  result.coefficients.assign(best.b.data(), best.b.data() + p);
  result.chi_square = problem.chi_square();
  return result;
}

}  // namespace kestrum::ls
