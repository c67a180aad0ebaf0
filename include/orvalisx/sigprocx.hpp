// SigProcX: streaming filters, interpolation and the alpha-beta tracker.
#ifndef ORVALISX_SIGPROCX_HPP_
#define ORVALISX_SIGPROCX_HPP_

#include <memory>
#include <span>
#include <string_view>

#include "orvalisx/control.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

namespace detail::sigproc {
struct State;
}

/// Signal processing one sample (or one query) per call: a first-order
/// recursive low-pass/high-pass pair, a symmetric FIR filter built from
/// frequency weights, a three-band split shared by every SigProcX of a
/// thread, linear/quadratic and natural-cubic-spline interpolation, and an
/// alpha-beta tracker.
class ORVALISX_API SigProcX : public Control {
 public:
  /// The help text of alpha_beta.
  static constexpr std::string_view alpha_beta_description = "Alpha Beta Gamma Filter";

  /// The "created" event; the control belongs to container (default: the thread's own).
  explicit SigProcX(Container& container = StandaloneContainer::for_thread());
  ~SigProcX() override;

  /// New instance: every property 0 / False, and the thread's band split
  /// restarts at its next Data call.
  void InitNew() override;
  /// Load: the five keys in order; the band split is not touched.
  void ReadProperties() override;
  void WriteProperties() override;

  /// Sets the thread's layout switch (no SigProcX member reads tables).
  void is_c_code(Boolean value);

  ///@{
  /// Smoothing length of the slow band of Data.
  Long Low_pass_kernal() const { return low_pass_kernal_; }
  void Low_pass_kernal(Long value);
  ///@}
  ///@{
  /// Smoothing length of the fast band of Data.
  Long High_pass_kernal() const { return high_pass_kernal_; }
  void High_pass_kernal(Long value);
  ///@}

  /// Splits x into three bands that add up to x, with the thread's two
  /// exponential smoothers (shared by every SigProcX of the thread). Returns
  /// 0; a floating-point fault (a length of -1 divides by zero) is raised.
  Long Data(Double x, Double& lowpass, Double& midpass, Double& highpass);

  /// The line through two points, or the parabola through three neighbouring
  /// points, at xwant. numpoints < 1 gives 0, 1 gives y[0]; every run-time
  /// error gives 0.
  Double interpolate(Long numpoints, const Double& x, const Double& y, Double xwant);

  ///@{
  /// The stored flag; reading it in run mode raises 393. Assigning any value
  /// restarts the thread's band split.
  Boolean Init_Filter() const;
  void Init_Filter(Boolean value);
  ///@}

  /// One tracker step on the measurement x: alpha receives the estimate,
  /// beta the rate per call. Returns 0; a floating-point fault is raised.
  Long alpha_beta(Double x, Double& alpha, Double& beta);
  ///@{
  /// Position gain of alpha_beta (any real).
  Double Alpha_Gain() const { return alpha_gain_; }
  void Alpha_Gain(Double value);
  ///@}
  ///@{
  /// Rate gain of alpha_beta (any real).
  Double Beta_Gain() const { return beta_gain_; }
  void Beta_Gain(Double value);
  ///@}

  /// The natural cubic spline through the points at xwant. With initialize
  /// exactly True and numpoints > 2 the second derivatives are computed
  /// first; otherwise those kept from the last computation are used. A
  /// negative numpoints raises 9; every later run-time error gives 0.
  Double Spline_interpolate(Boolean initialize, Long numpoints, const Double& x,
                            const Double& y, Double xwant);

  /// First-order low-pass (and input minus low-pass) one sample per call;
  /// init exactly True designs the filter and passes x through. Returns 0,
  /// or the number of the run-time error that stopped it (nothing is written
  /// after the failing step).
  Long IIR_Filter(Boolean init, Double x, Double frequency_cutoff, Double frequency_sample,
                  Double& lowpass, Double& highpass);

  /// Symmetric FIR filter over a ring of 2n samples. A non-zero init builds
  /// the n taps from n frequency weights (n a power of 2 below 512, so up to
  /// faces::kMaxFirWeights; other lengths show a message box and change
  /// nothing); otherwise x enters the ring and filter_data receives the
  /// output once the ring is full. The result is always the Integer 0; every
  /// run-time error gives output 0.
  Variant FIR_Filter(Boolean init, Double x, Long num_filter_weights,
                     const Double& filter_weights, Double& filter_data);

  ///@{
  /// The same members over spans; a span shorter than the elements the
  /// member reaches raises the subscript error (9) before anything is touched.
  Double interpolate(Long numpoints, std::span<const Double> x, std::span<const Double> y,
                     Double xwant);
  Double Spline_interpolate(Boolean initialize, Long numpoints, std::span<const Double> x,
                            std::span<const Double> y, Double xwant);
  Variant FIR_Filter(Boolean init, Double x, Long num_filter_weights,
                     std::span<const Double> filter_weights, Double& filter_data);
  ///@}

 private:
  // The runs over many samples or queries (sigprocx_extras.hpp) share the instance's state.
  /// Batch interpolation over one set of points (sigprocx_extras.hpp).
  friend class InterpolationQueries;
  friend ORVALISX_API Long iir_filter_samples(SigProcX& filter, Boolean init, std::span<const Double> x,
                                              Double frequency_cutoff, Double frequency_sample,
                                              std::span<Double> lowpass, std::span<Double> highpass);

  Long low_pass_kernal_ = 0;
  Long high_pass_kernal_ = 0;
  Boolean init_filter_ = False;
  Double alpha_gain_ = 0.0;
  Double beta_gain_ = 0.0;
  std::unique_ptr<detail::sigproc::State> state_;
};

}  // namespace orvalisx

#endif  // ORVALISX_SIGPROCX_HPP_
