// KalmanFtX: the Kalman member over first elements and over spans, and the layout switch.
#include "orvalisx/kalmanftx.hpp"

#include <cstdint>

#include "frame/member.hpp"
#include "frame/thread_state.hpp"
#include "kalman/kalman_step.hpp"

namespace orvalisx {

namespace {

/// The first element of a span, or a stand-in when the step reaches none.
template <class T>
T& first_of(std::span<T> data, T& stand_in) {
  return data.empty() ? stand_in : data.front();
}

/// Raises the subscript error when data holds fewer than needed elements.
void require(std::size_t size, std::int64_t needed) {
  if (needed > 0 && size < static_cast<std::uint64_t>(needed)) raise_error(err::subscript);
}

/// Elements a rows x cols matrix view reaches: the block row-major, or cols
/// columns of rows + 1 elements column-major (the last one's spare aside).
std::int64_t matrix_elements(Long rows, Long cols) {
  if (rows <= 0 || cols <= 0) return 0;
  if (detail::thread_state().is_c_code == True) return std::int64_t{rows} * cols;
  return (std::int64_t{rows} + 1) * (cols - 1) + rows;
}

}  // namespace

KalmanFtX::KalmanFtX(Container& container) : Control("KalmanFtX", container) {}

void KalmanFtX::is_c_code(Boolean value) { detail::thread_state().is_c_code = value; }

Long KalmanFtX::Kalman(const Double& Z, const Double& r, Double& x, Double& P, const Double& H, const Double& Q,
                       const Double& Phi, Long Num_states, Long Num_measurements) {
  return detail::run_member(
      [&] { return detail::kalman::kalman_step(Z, r, x, P, H, Q, Phi, Num_states, Num_measurements); });
}

Long KalmanFtX::Kalman(std::span<const Double> Z, std::span<const Double> r, std::span<Double> x,
                       std::span<Double> P, std::span<const Double> H, std::span<const Double> Q,
                       std::span<const Double> Phi, Long Num_states, Long Num_measurements) {
  const Long ns = Num_states, nm = Num_measurements;
  require(Z.size(), nm);
  require(r.size(), matrix_elements(nm, nm));
  require(x.size(), ns);
  require(P.size(), matrix_elements(ns, ns));
  require(H.size(), matrix_elements(nm, ns));
  require(Q.size(), matrix_elements(ns, ns));
  require(Phi.size(), matrix_elements(ns, ns));
  const Double stand_in_read = 0.0;
  Double stand_in_x = 0.0, stand_in_p = 0.0;
  return Kalman(first_of(Z, stand_in_read), first_of(r, stand_in_read), first_of(x, stand_in_x),
                first_of(P, stand_in_p), first_of(H, stand_in_read), first_of(Q, stand_in_read),
                first_of(Phi, stand_in_read), ns, nm);
}

}  // namespace orvalisx
