// The Kalman step over the caller's first elements.
#ifndef ORVALISX_SRC_KALMAN_KALMAN_STEP_HPP_
#define ORVALISX_SRC_KALMAN_KALMAN_STEP_HPP_

#include "orvalisx/types.hpp"

namespace orvalisx::detail::kalman {

/// One predict-and-update step, as a member (under the float guard); the
/// caller's x and P are written only once every stage has succeeded.
/// Returns 0; every failure is a RuntimeError.
Long kalman(const Double& Z, const Double& r, Double& x, Double& P, const Double& H, const Double& Q,
                 const Double& Phi, Long ns, Long nm);

}  // namespace orvalisx::detail::kalman

#endif  // ORVALISX_SRC_KALMAN_KALMAN_STEP_HPP_
