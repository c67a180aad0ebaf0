// What the thread's last LeastSqX fit reports besides its results: the library's iteration count.
#ifndef ORVALISX_FIT_REPORT_HPP_
#define ORVALISX_FIT_REPORT_HPP_

#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// The iterations of the calling thread's last LeastSqX::FitData, by any
/// LeastSqX of the thread, whatever its result: the steps the library solved
/// for. A linear model (the built-in polynomial, or a model that reports its
/// basis values or is linear in its coefficients) is 1, one direct solve; a
/// nonlinear one counts each Levenberg-Marquardt step tried, kept or not, and
/// each step that polishes the solution. 0 when the fit ended before the
/// library fitted anything (data it refused, more than
/// faces::kMaxFitCoefficients coefficients, the library missing); -1 when
/// not known: before the thread's first fit, or with a libkestrum that does
/// not report iterations. A FitData that raises an error before it reads the
/// data (a negative count, a short span) leaves it as it was. Raises nothing.
ORVALISX_API Long last_fit_iterations();

}  // namespace orvalisx

#endif  // ORVALISX_FIT_REPORT_HPP_
