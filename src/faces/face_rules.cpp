// The one table of the faces' argument checks and their words.
#include "orvalisx/face_rules.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "frame/text_number.hpp"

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
  Rule rule;
  std::string_view name;
  bool (*meets)(Double value, Double bound, Double limit);
  Double limit;
  std::string_view words;
};

/// Estimate and rate each decay by a factor (1 - gain) per step: gains in (0, 2) converge.
constexpr Double kConvergingGainLimit = 2.0;

constexpr std::array kRules{
    Entry{Rule::sigma, "sigma", positive_finite, 0.0, "{name} {value}: must be above 0 and finite"},
    Entry{Rule::sample_rate, "sample_rate", positive_finite, 0.0,
          "{name} {value}: must be above 0 and finite"},
    Entry{Rule::cutoff, "cutoff", below_half_bound, 0.0,
          "{name} {value}: must be above 0 and below half the rate ({half})"},
    Entry{Rule::tracker_gain, "tracker_gain", between_zero_and_limit, kConvergingGainLimit,
          "{name} {value}: must be above 0 and below {limit}"},
    Entry{Rule::smoothing_length, "smoothing_length", whole_up_to_limit, std::numeric_limits<Long>::max(),
          "{name} {value}: must be a whole number from 0 to {limit}"},
    Entry{Rule::fir_weights, "fir_weights", power_of_two_up_to_limit, kMaxFirWeights,
          "{name} holds {value} weights: must hold a power of 2 from 1 to {limit}"},
    Entry{Rule::fit_degree, "fit_degree", whole_up_to_limit, kMaxFitCoefficients - 1,
          "{name} {value}: must be a whole number from 0 to {limit}"},
    Entry{Rule::fit_parameters, "fit_parameters", counted_up_to_limit, kMaxFitCoefficients,
          "{name} holds {value} parameters: must hold 1 to {limit}"},
    Entry{Rule::fit_points, "fit_points", whole_up_to_limit, std::numeric_limits<Long>::max(),
          "{name} holds {value} points: must hold at most {limit}"},
    Entry{Rule::parameter, "parameter", finite, 0.0, "{name} {value}: must be finite"},
    Entry{Rule::search_end, "search_end", finite, 0.0, "{name} {value}: must be finite"},
    Entry{Rule::search_accuracy, "search_accuracy", zero_or_more_finite, 0.0,
          "{name} {value}: must be 0 or more and finite"},
    Entry{Rule::abscissa, "abscissa", above_bound, 0.0,
          "{name} {value}: must be above the abscissa before it ({bound})"},
    Entry{Rule::interpolation_points, "interpolation_points", counted_up_to_limit,
          std::numeric_limits<Long>::max(), "{name} holds {value} points: must hold 1 to {limit}"},
    Entry{Rule::kalman_measurements, "kalman_measurements", whole_up_to_limit, kMaxKalmanMeasurements,
          "{name} holds {value} measurements: must hold at most {limit}"},
    Entry{Rule::long_value, "long_value", whole_in_type, std::numeric_limits<Long>::max(),
          "{name} {value}: must be a whole number from {low} to {limit}"},
    Entry{Rule::integer_value, "integer_value", whole_in_type, std::numeric_limits<Integer>::max(),
          "{name} {value}: must be a whole number from {low} to {limit}"},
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

Double deviation_scale(Double chi_square, Long points, Long fitted, bool scaled) noexcept {
  const Long degrees_of_freedom = points - fitted;
  if (!scaled || degrees_of_freedom <= 0) return 1.0;
  return std::sqrt(chi_square / static_cast<Double>(degrees_of_freedom));
}

}  // namespace orvalisx::faces
