// The fit's coefficient slots: 1-based, as the companion library reads them, up to the published limit.
#ifndef ORVALISX_SRC_LEASTSQ_COEFFICIENT_SLOTS_HPP_
#define ORVALISX_SRC_LEASTSQ_COEFFICIENT_SLOTS_HPP_

#include "orvalisx/face_rules.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail::leastsq {

/// The last slot of coef_table and fit_flags: a fit has at most this many coefficients.
inline constexpr Long kLastCoefficientSlot = faces::kMaxFitCoefficients;

}  // namespace orvalisx::detail::leastsq

#endif  // ORVALISX_SRC_LEASTSQ_COEFFICIENT_SLOTS_HPP_
