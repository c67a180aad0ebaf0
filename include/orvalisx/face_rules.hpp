// The checks the faces over the members (the orvalisx program, the Python functions) make of arguments.
#ifndef ORVALISX_FACE_RULES_HPP_
#define ORVALISX_FACE_RULES_HPP_

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::faces {

/// The most coefficients LeastSqX::FitData fits.
inline constexpr Long kMaxFitCoefficients = 100;
/// The most weights SigProcX::FIR_Filter builds taps from (1, 2, 4, ... of them).
inline constexpr Long kMaxFirWeights = 256;
/// The most measurements KalmanFtX::Kalman takes in one step.
inline constexpr Long kMaxKalmanMeasurements = 20;
/// The most points FFTX transforms in one call: realft counts their 2n reals in a Long.
inline constexpr Long kMaxTransformPoints = std::numeric_limits<Long>::max() / 2;
/// The most threads one call uses (threads.hpp): a larger setting counts as this many.
inline constexpr Long kMaxThreads = 256;

/// What a face requires of an argument beyond what the member itself checks.
/// The members take any value and answer as they are specified (a sigma not
/// above 0 counts as 1, a gain of 2.5 diverges); the faces refuse such values
/// up front, each with the words of its rule, so that every face says the same.
enum class Rule {
  sigma,                 ///< a standard deviation (or a weight): above 0 and finite
  sample_rate,           ///< a sampling frequency: above 0 and finite
  cutoff,                ///< a cut-off frequency: above 0 and below half the sample rate (the bound)
  tracker_gain,          ///< an alpha-beta gain: above 0 and below 2, where the tracker converges
  smoothing_length,      ///< a band-split length: a whole number from 0 to 2^31 - 1
  fir_weights,           ///< a count of FIR weights: a power of 2 from 1 to kMaxFirWeights
  fit_degree,            ///< a polynomial degree: a whole number from 0 to kMaxFitCoefficients - 1
  fit_parameters,        ///< a count of fitted parameters: 1 to kMaxFitCoefficients
  fit_points,            ///< a count of points to fit: at most 2^31 - 1
  parameter,             ///< a model parameter's value: finite
  search_end,            ///< an end of a search interval: finite
  search_accuracy,       ///< the accuracy of a search in x: 0 or more and finite
  abscissa,              ///< an interpolation point's abscissa: above the one before it (the bound)
  interpolation_points,  ///< a count of interpolation points: 1 to 2^31 - 1
  kalman_measurements,   ///< a count of measurements: at most kMaxKalmanMeasurements
  long_value,            ///< a Long argument: a whole number from -2^31 to 2^31 - 1
  integer_value,         ///< an Integer (or Boolean) argument: a whole number from -2^15 to 2^15 - 1
};

/// Whether value meets rule. bound is the sample rate of a cut-off and the
/// previous abscissa of an abscissa; the other rules ignore it.
ORVALISX_API bool meets(Rule rule, Double value, Double bound = 0.0) noexcept;

/// The index of the first of values that breaks rule (with the same bound
/// for all of them), or values.size() when they all meet it.
ORVALISX_API std::size_t first_refused(Rule rule, std::span<const Double> values,
                                       Double bound = 0.0) noexcept;

/// The words that refuse value for the argument a face calls name, in the
/// form "NAME VALUE: must be ..." ("--alpha 2.5: must be above 0 and below 2",
/// "alpha 2.5: must be above 0 and below 2"), or for a count "NAME holds
/// VALUE weights: must hold ...". Values are written in their shortest exact form.
ORVALISX_API std::string refusal(Rule rule, std::string_view name, Double value, Double bound = 0.0);

/// A number as the refusals write it: its shortest exact form ("2.5", "1e-05", "nan", "-inf").
ORVALISX_API std::string number_text(Double value);

/// The refusal of value, or nothing when it meets the rule.
ORVALISX_API std::optional<std::string> check(Rule rule, std::string_view name, Double value,
                                              Double bound = 0.0);

/// The rule's name as the faces spell it ("sigma", "tracker_gain", ...), and back.
ORVALISX_API std::string_view rule_name(Rule rule) noexcept;
ORVALISX_API std::optional<Rule> rule_named(std::string_view name) noexcept;

/// Whether a FitData status leaves a result to report: fitted values with
/// their standard deviations and chi-square (converged, or the best point of
/// a fit that ran out of evaluations).
ORVALISX_API bool fit_has_result(Long status) noexcept;

/// Whether a fit report's standard deviations are scaled: when scaling is
/// asked (the faces' default, as NIST's certified values and scipy's
/// curve_fit have it) and there are degrees of freedom (points > fitted).
ORVALISX_API bool deviations_scaled(Long points, Long fitted, bool scale_asked) noexcept;

/// The factor of a fit report's standard deviations over those FitData
/// returns: sqrt(chi_square / (points - fitted)) where deviations_scaled,
/// else 1 (the sigmas taken as absolute).
ORVALISX_API Double deviation_scale(Double chi_square, Long points, Long fitted, bool scaled) noexcept;

/// What the faces make of a SortX sort's -1: the member traps its run-time
/// error into that result, and for the arguments a face passes only
/// exhausted memory can cause one, so every face reports run-time error 7
/// ("Out of memory"), as sort_values raises it. Raises that error.
[[noreturn]] ORVALISX_API void raise_failed_sort();

/// The members whose statuses the faces describe.
enum class StatusOf { rootfind, minmaxfind, FitData };

/// What a status the member returned means, in the words every face shows:
/// "a root" for rootfind's 0, "a minimum" for minmaxfind's 1, "converged"
/// for FitData's 0, "no sign change between the ends" for rootfind's -1 ...;
/// "unknown status" for a number the member does not return.
ORVALISX_API std::string_view status_description(StatusOf member, Long status) noexcept;

}  // namespace orvalisx::faces

#endif  // ORVALISX_FACE_RULES_HPP_
