// The Kalman step: load, predict, gain, correct covariance then state, write back.
#include "kalman/kalman_step.hpp"

#include <cstdint>
#include <optional>
#include <type_traits>

#include "frame/member.hpp"
#include "frame/work_array.hpp"
#include "kalman/caller_arrays.hpp"
#include "kalman/matrix_routines.hpp"

namespace orvalisx::detail::kalman {

namespace {

/// Every working matrix of one step, carved from one allocation. The
/// memory is not zero-filled: each stage writes the whole block of each
/// matrix before any stage reads it.
class WorkingMatrices {
  static constexpr Long kMaxCount = Long{1} << 28;

 public:
  WorkingMatrices(Long ns, Long nm) {
    if (ns < 0 || nm < 0) raise_error(err::subscript);
    // State counts this large could never be allocated, and their sizes would
    // not fit a size_t; measurement counts this large fail as every count
    // above the inversion's order does, in the inversion.
    if (nm > kMaxCount) raise_error(err::subscript);
    if (ns > kMaxCount) raise_error(err::out_of_memory);
    const std::size_t states = static_cast<std::size_t>(ns), measurements = static_cast<std::size_t>(nm);
    // P, Q, Phi, T, I, D, E, F; H, K, A; R, B, C; x, t, w, s; z, u, v.
    memory_ = uninitialized_buffer<Double>(8 * states * states + 3 * states * measurements +
                                           3 * measurements * measurements + 4 * states + 3 * measurements);
    next_ = memory_.get();
    for (Matrix* square : {&P, &Q, &Phi, &T, &I, &D, &E, &F}) *square = take(ns, ns);
    H = take(nm, ns);
    K = take(ns, nm);
    A = take(ns, nm);
    for (Matrix* square : {&R, &B, &C}) *square = take(nm, nm);
    for (Matrix* column : {&x, &t, &w, &s}) *column = take(ns, 1);
    for (Matrix* column : {&z, &u, &v}) *column = take(nm, 1);
  }

  Matrix P, Q, Phi, H, R, K, x, z;  // the loaded data and the gain
  Matrix T, t;                      // prediction temporaries
  Matrix A, B, C;                   // gain temporaries
  Matrix I, D, E, F;                // covariance-correction temporaries
  Matrix u, v, w, s;                // state-correction temporaries

 private:
  Matrix take(Long rows, Long cols) {
    Matrix m{next_, rows, cols};
    next_ += static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    return m;
  }

  std::unique_ptr<Double[]> memory_;
  Double* next_ = nullptr;
};

/// dst := src, element by element over the rows x cols block.
void copy(const Matrix& src, Matrix& dst, Long rows, Long cols) {
  for (Long j = 0; j < cols; ++j)
    for (Long i = 0; i < rows; ++i) dst(i, j) = src(i, j);
}

/// A check that tests no flag: the run's results are judged by their values.
template <class Check>
constexpr bool kJudgedByValues = std::is_same_v<Check, CheckNone>;

/// P := Phi.P.Phi' + Q.
template <class Check>
void predict_covariance(WorkingMatrices& w, Long ns, Check check) {
  mat_mult(w.P, w.Phi, w.T, ns, ns, ns, False, True, check);
  mat_mult(w.Phi, w.T, w.P, ns, ns, ns, False, False, check);
  mat_add(w.P, w.Q, w.T, ns, ns, False, False, check);
  copy(w.T, w.P, ns, ns);
}

/// x := Phi.x.
template <class Check>
void predict_state(WorkingMatrices& w, Long ns, Check check) {
  mat_mult(w.Phi, w.x, w.t, ns, ns, 1, False, False, check);
  copy(w.t, w.x, ns, 1);
}

/// K := P.H'.(H.P.H' + R)^-1. A singular H.P.H' + R (the library also calls
/// one that is not finite singular) is the division-by-zero error, except
/// with no states, where nothing uses its inverse. (In the run judged by its
/// values the error sends the step to the tested run, whose earlier tests
/// come first.)
template <class Check>
void kalman_gain(WorkingMatrices& w, Long ns, Long nm, Check check) {
  mat_mult(w.P, w.H, w.A, ns, ns, nm, False, True, check);
  mat_mult(w.H, w.A, w.B, nm, ns, nm, False, False, check);
  mat_add(w.B, w.R, w.C, nm, nm, False, False, check);
  if (!invert_block(w.C, nm) && ns > 0) raise_error(err::division_by_zero, "singular matrix");
  mat_mult(w.A, w.C, w.K, ns, nm, nm, False, False, check);
}

/// P := (I - K.H).P, as written: no symmetrising.
template <class Check>
void update_covariance(WorkingMatrices& w, Long ns, Long nm, Check check) {
  for (Long j = 0; j < ns; ++j)
    for (Long i = 0; i < ns; ++i) w.I(i, j) = i == j ? 1.0 : 0.0;
  mat_mult(w.K, w.H, w.D, ns, nm, ns, False, False, check);
  mat_sub(w.I, w.D, w.E, ns, ns, False, False, check);
  mat_mult(w.E, w.P, w.F, ns, ns, ns, False, False, check);
  copy(w.F, w.P, ns, ns);
}

/// x := x + K.(z - H.x).
template <class Check>
void update_state(WorkingMatrices& w, Long ns, Long nm, Check check) {
  mat_mult(w.H, w.x, w.u, nm, ns, 1, False, False, check);
  mat_sub(w.z, w.u, w.v, nm, 1, False, False, check);
  mat_mult(w.K, w.v, w.w, ns, nm, 1, False, False, check);
  mat_add(w.x, w.w, w.s, ns, 1, False, False, check);
  copy(w.s, w.x, ns, 1);
}

/// Steps 1 to 9 with check after each routine. Judged by values, the step
/// stores nothing and returns no value unless x and P come out finite: every
/// working result reaches them through products and sums (a zero factor
/// times an infinity is a NaN), or reaches H.P.H' + R, which the library
/// refuses when it is not finite.
template <class Check>
std::optional<Long> kalman_step(const Double& Z, const Double& r, Double& x, Double& P, const Double& H,
                                const Double& Q, const Double& Phi, Long ns, Long nm, Check check) {
  WorkingMatrices w(ns, nm);

  const cpointer_double z_view = vector_view(Z), x_view = vector_view(x);
  const cpointer_double r_view = matrix_view(r, nm, nm), p_view = matrix_view(P, ns, ns),
                        h_view = matrix_view(H, nm, ns), q_view = matrix_view(Q, ns, ns),
                        phi_view = matrix_view(Phi, ns, ns);

  load_vector(x_view, w.x, ns);
  load(p_view, w.P, ns, ns);
  load(q_view, w.Q, ns, ns);
  load(phi_view, w.Phi, ns, ns);
  load(h_view, w.H, nm, ns);
  load_vector(z_view, w.z, nm);
  load(r_view, w.R, nm, nm);

  predict_covariance(w, ns, check);
  predict_state(w, ns, check);
  kalman_gain(w, ns, nm, check);
  update_covariance(w, ns, nm, check);
  update_state(w, ns, nm, check);
  if constexpr (kJudgedByValues<Check>) {
    if (!all_finite(w.P, ns, ns) || !all_finite(w.x, ns, 1)) return std::nullopt;
  }

  store_vector(x_view, w.x, ns);
  store(p_view, w.P, ns, ns);
  return 0;
}

}  // namespace

Long kalman(const Double& Z, const Double& r, Double& x, Double& P, const Double& H, const Double& Q,
            const Double& Phi, Long ns, Long nm) {
  return run_judged([&] { return kalman_step(Z, r, x, P, H, Q, Phi, ns, nm, CheckNone{}); },
                    [&] { return *kalman_step(Z, r, x, P, H, Q, Phi, ns, nm, CheckEachRoutine{}); });
}

}  // namespace orvalisx::detail::kalman
