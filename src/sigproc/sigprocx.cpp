// SigProcX: creation, its persisted properties, and the span forms of its array members.
#include "orvalisx/sigprocx.hpp"

#include <cstdint>

#include "frame/float_check.hpp"
#include "frame/span_args.hpp"
#include "orvalisx/error.hpp"
#include "sigproc/band_split.hpp"
#include "sigproc/fir_length.hpp"
#include "sigproc/points.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

namespace {

constexpr std::string_view kLowPassKernalKey = "Low_pass_kernal";
constexpr std::string_view kHighPassKernalKey = "High_pass_kernal";
constexpr std::string_view kInitFilterKey = "Init_Filter";
constexpr std::string_view kAlphaGainKey = "Alpha_Gain";
constexpr std::string_view kBetaGainKey = "Beta_Gain";

void restart_band_split() { detail::sigproc::thread_band_split.restart = True; }

using detail::require_elements;

using detail::first_of;
using detail::sigproc::require_points;

}  // namespace

SigProcX::SigProcX(Container& container)
    : Control("SigProcX", container), state_(std::make_unique<detail::sigproc::State>()) {}

SigProcX::~SigProcX() = default;

void SigProcX::InitNew() {
  low_pass_kernal_ = 0;
  high_pass_kernal_ = 0;
  init_filter_ = False;
  alpha_gain_ = 0.0;
  beta_gain_ = 0.0;
  restart_band_split();
}

void SigProcX::ReadProperties() {
  low_pass_kernal_ = load_long(kLowPassKernalKey);
  high_pass_kernal_ = load_long(kHighPassKernalKey);
  init_filter_ = load_boolean(kInitFilterKey);
  alpha_gain_ = load_double(kAlphaGainKey);
  beta_gain_ = load_double(kBetaGainKey);
}

void SigProcX::WriteProperties() {
  save(kLowPassKernalKey, Variant::from_long(low_pass_kernal_));
  save(kHighPassKernalKey, Variant::from_long(high_pass_kernal_));
  save(kInitFilterKey, Variant::from_boolean(init_filter_));
  save(kAlphaGainKey, Variant::from_double(alpha_gain_));
  save(kBetaGainKey, Variant::from_double(beta_gain_));
}

void SigProcX::is_c_code(Boolean value) { detail::thread_state().is_c_code = value; }

void SigProcX::Low_pass_kernal(Long value) { set_property(low_pass_kernal_, value, kLowPassKernalKey); }

void SigProcX::High_pass_kernal(Long value) { set_property(high_pass_kernal_, value, kHighPassKernalKey); }

Boolean SigProcX::Init_Filter() const {
  if (run_mode()) raise_error(err::get_refused_run_mode);
  return init_filter_;
}

void SigProcX::Init_Filter(Boolean value) {
  set_property(init_filter_, value, kInitFilterKey);
  restart_band_split();
}

void SigProcX::Alpha_Gain(Double value) { set_property(alpha_gain_, value, kAlphaGainKey); }

void SigProcX::Beta_Gain(Double value) { set_property(beta_gain_, value, kBetaGainKey); }

Double SigProcX::interpolate(Long numpoints, std::span<const Double> x, std::span<const Double> y,
                             Double xwant) {
  require_points(numpoints, x, y);
  return interpolate(numpoints, first_of(x), first_of(y), xwant);
}

Double SigProcX::Spline_interpolate(Boolean initialize, Long numpoints, std::span<const Double> x,
                                    std::span<const Double> y, Double xwant) {
  require_points(numpoints, x, y);
  return Spline_interpolate(initialize, numpoints, first_of(x), first_of(y), xwant);
}

Variant SigProcX::FIR_Filter(Boolean init, Double x, Long num_filter_weights,
                             std::span<const Double> filter_weights, Double& filter_data) {
  {
    detail::FpGuard guard;  // the length test is repeated by the member itself
    const bool reads_weights =
        init != False && num_filter_weights > 0 &&
        detail::sigproc::fir_length_verdict(num_filter_weights) == detail::sigproc::FirLength::Accepted;
    require_elements(filter_weights.size(), reads_weights ? num_filter_weights : 0);
  }
  return FIR_Filter(init, x, num_filter_weights, first_of(filter_weights), filter_data);
}

}  // namespace orvalisx
