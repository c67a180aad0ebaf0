// The one table of the faces' argument checks and their words.
#include "orvalisx/face_rules.hpp"

#include <kestrum.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "frame/text_number.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::faces {

namespace {

// Each test takes the value, the bound the face gives and the rule's own limit.
bool positive_finite(Double value, Double, Double) { return value > 0.0 && std::isfinite(value); }
bool below_half_bound(Double value, Double rate, Double) { return value > 0.0 && value < rate / 2.0; }
bool between_zero_and_limit(Double value, Double, Double limit) { return value > 0.0 && value < limit; }
bool whole_up_to_limit(Double value, Double, Double limit) {
  return value >= 0.0 && value <= limit && std::trunc(value) == value;
}
bool counted_up_to_limit(Double value, Double bound, Double limit) {
  return value >= 1.0 && whole_up_to_limit(value, bound, limit);
}
bool power_of_two_up_to_limit(Double value, Double bound, Double limit) {
  if (!counted_up_to_limit(value, bound, limit)) return false;
  const auto count = static_cast<Long>(value);
  return (count & (count - 1)) == 0;
}
bool finite(Double value, Double, Double) { return std::isfinite(value); }
bool zero_or_more_finite(Double value, Double, Double) { return value >= 0.0 && std::isfinite(value); }
bool above_bound(Double value, Double previous, Double) { return value > previous; }
bool whole_in_type(Double value, Double, Double limit) {
  return value >= -limit - 1.0 && value <= limit && std::trunc(value) == value;
}

/// One rule: its name, its test, its limit, and its words. In the words,
/// {name} is the argument, {value} the value refused, {bound} the bound the
/// face gave, {half} half of it, {limit} the rule's limit and {low} the
/// lowest value of a type whose highest is the limit.
struct Entry {
  using Test = bool (*)(Double value, Double bound, Double limit);
  using Scan = std::size_t (*)(std::span<const Double> values, Double bound, Double limit);

  Rule rule;
  std::string_view name;
  Test meets;
  Scan first_refused;  // the test over many values, inlined in one loop
  Double limit;
  std::string_view words;
};

/// The index of the first of values that fails Meets, or their count.
template <Entry::Test Meets>
std::size_t first_failing(std::span<const Double> values, Double bound, Double limit) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!Meets(values[i], bound, limit)) return i;
  return values.size();
}

template <Entry::Test Meets>
constexpr Entry entry_of(Rule rule, std::string_view name, Double limit, std::string_view words) {
  return Entry{rule, name, Meets, &first_failing<Meets>, limit, words};
}

/// Estimate and rate each decay by a factor (1 - gain) per step: gains in (0, 2) converge.
constexpr Double kConvergingGainLimit = 2.0;

constexpr std::array kRules{
    entry_of<positive_finite>(Rule::sigma, "sigma", 0.0, "{name} {value}: must be above 0 and finite"),
    entry_of<positive_finite>(Rule::sample_rate, "sample_rate", 0.0,
                              "{name} {value}: must be above 0 and finite"),
    entry_of<below_half_bound>(Rule::cutoff, "cutoff", 0.0,
                               "{name} {value}: must be above 0 and below half the rate ({half})"),
    entry_of<between_zero_and_limit>(Rule::tracker_gain, "tracker_gain", kConvergingGainLimit,
                                     "{name} {value}: must be above 0 and below {limit}"),
    entry_of<whole_up_to_limit>(Rule::smoothing_length, "smoothing_length", std::numeric_limits<Long>::max(),
                                "{name} {value}: must be a whole number from 0 to {limit}"),
    entry_of<power_of_two_up_to_limit>(
        Rule::fir_weights, "fir_weights", kMaxFirWeights,
        "{name} holds {value} weights: must hold a power of 2 from 1 to {limit}"),
    entry_of<whole_up_to_limit>(Rule::fit_degree, "fit_degree", kMaxFitCoefficients - 1,
                                "{name} {value}: must be a whole number from 0 to {limit}"),
    entry_of<counted_up_to_limit>(Rule::fit_parameters, "fit_parameters", kMaxFitCoefficients,
                                  "{name} holds {value} parameters: must hold 1 to {limit}"),
    entry_of<whole_up_to_limit>(Rule::fit_points, "fit_points", std::numeric_limits<Long>::max(),
                                "{name} holds {value} points: must hold at most {limit}"),
    entry_of<finite>(Rule::parameter, "parameter", 0.0, "{name} {value}: must be finite"),
    entry_of<finite>(Rule::search_end, "search_end", 0.0, "{name} {value}: must be finite"),
    entry_of<zero_or_more_finite>(Rule::search_accuracy, "search_accuracy", 0.0,
                                  "{name} {value}: must be 0 or more and finite"),
    entry_of<above_bound>(Rule::abscissa, "abscissa", 0.0,
                          "{name} {value}: must be above the abscissa before it ({bound})"),
    entry_of<counted_up_to_limit>(Rule::interpolation_points, "interpolation_points",
                                  std::numeric_limits<Long>::max(),
                                  "{name} holds {value} points: must hold 1 to {limit}"),
    entry_of<whole_up_to_limit>(Rule::kalman_measurements, "kalman_measurements", kMaxKalmanMeasurements,
                                "{name} holds {value} measurements: must hold at most {limit}"),
    entry_of<whole_in_type>(Rule::long_value, "long_value", std::numeric_limits<Long>::max(),
                            "{name} {value}: must be a whole number from {low} to {limit}"),
    entry_of<whole_in_type>(Rule::integer_value, "integer_value", std::numeric_limits<Integer>::max(),
                            "{name} {value}: must be a whole number from {low} to {limit}"),
};

constexpr bool table_in_rule_order() {
  for (std::size_t i = 0; i < kRules.size(); ++i)
    if (static_cast<std::size_t>(kRules[i].rule) != i) return false;
  return true;
}
static_assert(table_in_rule_order() && kRules.size() == static_cast<std::size_t>(Rule::integer_value) + 1,
              "kRules lists every Rule once, in the enum's order");

const Entry& entry(Rule rule) { return kRules[static_cast<std::size_t>(rule)]; }

/// The entry's words with each placeholder replaced.
std::string filled(const Entry& rule, std::string_view name, Double value, Double bound) {
  std::string_view words = rule.words;
  std::string text;
  while (!words.empty()) {
    const std::size_t open = words.find('{');
    text += words.substr(0, open);
    if (open == std::string_view::npos) break;
    const std::size_t close = words.find('}', open);
    const std::string_view field = words.substr(open + 1, close - open - 1);
    if (field == "name")
      text += name;
    else if (field == "value")
      text += number_text(value);
    else if (field == "bound")
      text += number_text(bound);
    else if (field == "half")
      text += number_text(bound / 2.0);
    else if (field == "low")
      text += number_text(-rule.limit - 1.0);
    else
      text += number_text(rule.limit);
    words.remove_prefix(close + 1);
  }
  return text;
}

}  // namespace

std::string number_text(Double value) { return detail::format_double(value); }

bool meets(Rule rule, Double value, Double bound) noexcept {
  return entry(rule).meets(value, bound, entry(rule).limit);
}

std::size_t first_refused(Rule rule, std::span<const Double> values, Double bound) noexcept {
  return entry(rule).first_refused(values, bound, entry(rule).limit);
}

std::string refusal(Rule rule, std::string_view name, Double value, Double bound) {
  return filled(entry(rule), name, value, bound);
}

std::optional<std::string> check(Rule rule, std::string_view name, Double value, Double bound) {
  if (meets(rule, value, bound)) return std::nullopt;
  return refusal(rule, name, value, bound);
}

std::string_view rule_name(Rule rule) noexcept { return entry(rule).name; }

std::optional<Rule> rule_named(std::string_view name) noexcept {
  for (const Entry& candidate : kRules)
    if (candidate.name == name) return candidate.rule;
  return std::nullopt;
}

void raise_failed_sort() { raise_error(err::out_of_memory); }

bool fit_has_result(Long status) noexcept {
  return status == KESTRUM_OK || status == KESTRUM_LS_NO_CONVERGENCE;
}

bool deviations_scaled(Long points, Long fitted, bool scale_asked) noexcept {
  return scale_asked && points > fitted;
}

Double deviation_scale(Double chi_square, Long points, Long fitted, bool scaled) noexcept {
  if (!deviations_scaled(points, fitted, scaled)) return 1.0;
  return std::sqrt(chi_square / (static_cast<Double>(points) - static_cast<Double>(fitted)));
}

}  // namespace orvalisx::faces
