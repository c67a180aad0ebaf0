// LS_FUNC3 and LS_FUNC3_POLYNOMIAL: argument checks, method choice and the state a failure leaves.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "kestrum.h"
#include "ls_func3_methods.hpp"

namespace kestrum::ls {

namespace {

// Designs of up to this many values keep their storage for the thread's next fit.
constexpr Eigen::Index kKeptDesignSize = Eigen::Index{1} << 20;

/// The iterations of the calling thread's last fit, read by LS_FUNC3_ITERATIONS.
thread_local int32_t last_iterations = 0;

/// Keeps the count of a fit that is returning, as an int32_t.
void record_iterations(long iterations) {
  last_iterations = static_cast<int32_t>(std::min<long>(iterations, std::numeric_limits<int32_t>::max()));
}

/// Which model the caller passes: any model, or the polynomial whose basis
/// values are the powers of x (its design is formed without calling it).
enum class ModelKind { any, polynomial };

/// The largest sigma whose reciprocal, the point's weight, overflows: 2^-1024.
constexpr double kLargestUnweighableSigma = 0x1p-1024;

/// Whether every point has a finite x and y and a sig in (2^-1024, DBL_MAX];
/// NaNs fail every comparison. Counted without branches, so that it runs
/// on vectors.
KESTRUM_FMA_CLONES bool valid_data(const double* x, const double* y, const double* sig, int32_t npts) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  int32_t invalid = 0;
  for (int32_t i = 1; i <= npts; ++i)
    invalid += !((std::fabs(x[i]) <= kLargest) & (std::fabs(y[i]) <= kLargest) &
                 (sig[i] > kLargestUnweighableSigma) & (sig[i] <= kLargest));
  return invalid == 0;
}

/// The fit by the method the model calls for.
FitResult fit(FitProblem& problem, ModelKind kind) {
  if (problem.free_count() == 0) {
    FitResult result;
    result.chi_square = problem.chi_square();
    return result;
  }
  if (problem.points() < problem.free_count()) throw FitExit{KESTRUM_LS_TOO_FEW_POINTS};
  // The design's storage is kept per thread, so that repeated fits of one
  // size allocate nothing; large designs give theirs back. A fit started
  // from inside a model of this thread's running fit uses a design of its own.
  thread_local LinearDesign kept;
  thread_local bool kept_in_use = false;
  LinearDesign nested;
  struct Claim {
    LinearDesign& design;
    bool& in_use;
    bool owner;
    ~Claim() {
      if (!owner) return;
      in_use = false;
      if (design.a.size() > kKeptDesignSize) design.release();
    }
  } claim{kept_in_use ? nested : kept, kept_in_use, !kept_in_use};
  kept_in_use = true;
  LinearDesign& design = claim.design;
  // A polynomial whose powers or value overflow somewhere is left to its
  // own evaluation below, so that the model reports the fault itself.
  // A linear model is one solve, one iteration, whatever it finds.
  FitResult result;
  if (kind == ModelKind::polynomial && streamed_polynomial_fit(problem, design, result)) return result;
  if ((kind == ModelKind::polynomial && polynomial_design(problem, design)) ||
      linear_design(problem, design) || probed_linear_design(problem, design)) {
    problem.count_iteration();
    return fit_linear(design);
  }
  return fit_levenberg_marquardt(problem);
}

/// The fit of either entry point. Null pointers and negative counts are
/// refused with nothing written; every other failure leaves the starting
/// values in coef, 0 in basis[1..ncoef] and NaN in *chisq. Each return
/// records the fit's iterations for the thread (0 for refused arguments).
int32_t run_fit(double* x, double* y, double* sig, int32_t npts, double* coef, int32_t* flags, int32_t ncoef,
                double* eval_x, double* eval_y, double* basis, double* chisq, const kestrum_function* model,
                ModelKind kind) {
  if (x == nullptr || y == nullptr || sig == nullptr || coef == nullptr || flags == nullptr ||
      eval_x == nullptr || eval_y == nullptr || basis == nullptr || chisq == nullptr ||
      model == nullptr || model->call == nullptr || npts < 0 || ncoef < 0) {
    record_iterations(0);
    return KESTRUM_LS_BAD_ARGUMENT;
  }

  std::vector<double> start;
  // Outside the try, so that a failed fit still records its iterations; a
  // fit started from inside the model records its own first, and this one's
  // count replaces it when this one returns.
  std::optional<FitProblem> problem;
  struct Recorder {
    const std::optional<FitProblem>& problem;
    ~Recorder() { record_iterations(problem ? problem->iterations() : 0); }
  } recorder{problem};
  int32_t status = KESTRUM_OK;
  try {
    start.assign(coef + 1, coef + 1 + ncoef);
    if (!valid_data(x, y, sig, npts)) throw FitExit{KESTRUM_LS_BAD_ARGUMENT};
    problem.emplace(x, y, sig, npts, coef, flags, ncoef, eval_x, eval_y, basis, model);
    FitResult result = fit(*problem, kind);
    for (int32_t k = 1; k <= ncoef; ++k) basis[k] = 0.0;
    for (int32_t j = 0; j < problem->free_count(); ++j) {
      coef[problem->free_slots()[j]] = result.coefficients[j];
      basis[problem->free_slots()[j]] = result.deviations[j];
    }
    *chisq = result.chi_square;
    return result.status;
  } catch (const FitExit& exit) {
    status = exit.status;
  } catch (...) {
    // Only allocations throw inside the fit.
    status = KESTRUM_LS_NO_MEMORY;
  }
  // A failed fit leaves the starting coefficients (when the copy of them
  // could not be made, nothing has changed them), no deviations and no
  // chi-square.
  for (int32_t k = 1; k <= ncoef; ++k) {
    if (static_cast<std::size_t>(k) <= start.size()) coef[k] = start[k - 1];
    basis[k] = 0.0;
  }
  *chisq = std::numeric_limits<double>::quiet_NaN();
  return status;
}

}  // namespace

}  // namespace kestrum::ls

extern "C" KESTRUM_API int32_t LS_FUNC3(double* x, double* y, double* sig, int32_t npts, double* coef,
                                        int32_t* flags, int32_t ncoef, double* eval_x, double* eval_y,
                                        double* basis, double* chisq, const kestrum_function* model) {
  using namespace kestrum::ls;
  return run_fit(x, y, sig, npts, coef, flags, ncoef, eval_x, eval_y, basis, chisq, model, ModelKind::any);
}

extern "C" KESTRUM_API int32_t LS_FUNC3_POLYNOMIAL(double* x, double* y, double* sig, int32_t npts, double* coef,
                                                   int32_t* flags, int32_t ncoef, double* eval_x, double* eval_y,
                                                   double* basis, double* chisq, const kestrum_function* model) {
  using namespace kestrum::ls;
  return run_fit(x, y, sig, npts, coef, flags, ncoef, eval_x, eval_y, basis, chisq, model,
                 ModelKind::polynomial);
}

extern "C" KESTRUM_API int32_t LS_FUNC3_ITERATIONS(void) { return kestrum::ls::last_iterations; }
