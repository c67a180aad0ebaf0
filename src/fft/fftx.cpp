// FFTX: its property and its four transforms, over first elements and over spans.
#include "orvalisx/fftx.hpp"

#include <cstdint>
#include <optional>

#include "fft/interleaved.hpp"
#include "fft/pooled_transform.hpp"
#include "fft/welch_window.hpp"
#include "frame/member.hpp"
#include "frame/narrowed.hpp"
#include "frame/span_args.hpp"
#include "frame/thread_state.hpp"
#include "kestrum_binding/functions.hpp"
#include "orvalisx/views.hpp"

namespace orvalisx {

namespace {

constexpr std::string_view kWindowWelchKey = "Window_Welch";
constexpr int32_t kForward = 2;
constexpr int32_t kInverse = -2;

/// 2 * number_of_data, the count realft is given; 6 when it does not fit a Long.
Long element_count(Long number_of_data) {
  Long count;
  if (__builtin_mul_overflow(number_of_data, 2, &count)) raise_error(err::overflow);
  return count;
}

/// A status narrowed to an Integer, as a Long; 6 where it does not fit.
Long narrowed(int32_t status) { return detail::narrowed<Integer>(status); }

/// realft on one caller array of number_of_data points, in place.
Long transform_in_place(Double& data, Long number_of_data, int32_t direction) {
  Long count = element_count(number_of_data);
  return narrowed(detail::fft::realft_pooled(&data, count, direction));
}

/// CFFT's and ICFFT's steps on a working array: the two caller arrays
/// interleaved into count = 2n elements (windowed when asked), transformed,
/// and stored back (divided by n when scaled). Returns realft's status.
int32_t transform_interleaved(Double& Datareal, Double& Dataimaginary, Long n, bool windowed,
                              int32_t direction, bool scaled) {
  Long count = element_count(n);
  detail::fft::Interleaved t(count);
  cpointer_double real, imaginary;
  real.setpointer(Datareal);
  imaginary.setpointer(Dataimaginary);
  detail::fft::interleave(real.range(0, n), imaginary.range(0, n), t.data(), n, windowed);
  int32_t status = detail::fft::realft_pooled(t.data(), count, direction);
  if (scaled)
    detail::fft::store_scaled(t.data(), t.data() + 1, 2, real.range(0, n), imaginary.range(0, n), n);
  else
    detail::fft::split(t.data(), real.range(0, n), imaginary.range(0, n), n);
  return status;
}

/// The same transform by realft_split (on the worker pool for large n) on
/// the caller's arrays, then the division by n in place when scaled;
/// nullopt, with nothing touched, when
/// the arrays overlap, realft_split has no memory or plan (the working array
/// then gives the member's own out-of-memory error or realft's status), or
/// the library has no realft_split.
std::optional<int32_t> transform_caller_arrays(Double& Datareal, Double& Dataimaginary, Long n,
                                               int32_t direction, bool scaled) {
  cpointer_double real_view, imaginary_view;
  real_view.setpointer(Datareal);
  imaginary_view.setpointer(Dataimaginary);
  Double* real = real_view.range(0, n);
  Double* imaginary = imaginary_view.range(0, n);
  std::optional<int32_t> status = detail::fft::realft_split_pooled(real, imaginary, n, direction);
  if (!status || *status == KESTRUM_REALFT_OVERLAPPING || *status == KESTRUM_REALFT_NO_PLAN)
    return std::nullopt;
  if (scaled) detail::fft::store_scaled(real, imaginary, 1, real, imaginary, n);
  return status;
}

/// CFFT and ICFFT: the caller's arrays transformed directly where they can
/// be (points to transform, no window: a window fault must leave them
/// unchanged), else through the working array.
int32_t transform_split(Double& Datareal, Double& Dataimaginary, Long n, bool windowed, int32_t direction,
                        bool scaled) {
  element_count(n);
  if (n > 0 && !windowed) {
    if (std::optional<int32_t> status =
            transform_caller_arrays(Datareal, Dataimaginary, n, direction, scaled))
      return *status;
  }
  return transform_interleaved(Datareal, Dataimaginary, n, windowed, direction, scaled);
}

using detail::first_of;
using detail::require_elements;

}  // namespace

FFTX::FFTX(Container& container) : Control("FFTX", container) {}

void FFTX::InitNew() { window_welch_ = False; }

void FFTX::is_c_code(Boolean value) { detail::thread_state().is_c_code = value; }

void FFTX::Window_Welch(Boolean value) { set_property(window_welch_, value, kWindowWelchKey); }

Long FFTX::FFT(Double& Data, Long number_of_data) {
  return detail::run_member([&] {
    cpointer_double data;
    data.setpointer(Data);
    if (windowed()) detail::fft::window_points(data, number_of_data);
    return transform_in_place(Data, number_of_data, kForward);
  });
}

Long FFTX::IFFT(Double& Data, Long number_of_data) {
  return detail::run_member([&] { return transform_in_place(Data, number_of_data, kInverse); });
}

Long FFTX::CFFT(Double& Datareal, Double& Dataimaginary, Long number_of_data) {
  return detail::run_member([&] {
    return Long{transform_split(Datareal, Dataimaginary, number_of_data, windowed(), kForward, false)};
  });
}

Long FFTX::ICFFT(Double& Datareal, Double& Dataimaginary, Long number_of_data) {
  return detail::run_member([&] {
    return narrowed(transform_split(Datareal, Dataimaginary, number_of_data, false, kInverse, true));
  });
}

WisdomFile fft_wisdom_file() {
  return detail::run_member([] { return static_cast<WisdomFile>(detail::kestrum::realft_wisdom_file()); });
}

Long FFTX::FFT(std::span<Double> Data, Long number_of_data) {
  require_elements(Data.size(), 2 * std::int64_t{number_of_data});
  Double stand_in = 0.0;
  return FFT(first_of(Data, stand_in), number_of_data);
}

Long FFTX::IFFT(std::span<Double> Data, Long number_of_data) {
  require_elements(Data.size(), 2 * std::int64_t{number_of_data});
  Double stand_in = 0.0;
  return IFFT(first_of(Data, stand_in), number_of_data);
}

Long FFTX::CFFT(std::span<Double> Datareal, std::span<Double> Dataimaginary, Long number_of_data) {
  require_elements(Datareal.size(), number_of_data);
  require_elements(Dataimaginary.size(), number_of_data);
  Double real_stand_in = 0.0, imaginary_stand_in = 0.0;
  return CFFT(first_of(Datareal, real_stand_in), first_of(Dataimaginary, imaginary_stand_in), number_of_data);
}

Long FFTX::ICFFT(std::span<Double> Datareal, std::span<Double> Dataimaginary, Long number_of_data) {
  require_elements(Datareal.size(), number_of_data);
  require_elements(Dataimaginary.size(), number_of_data);
  Double real_stand_in = 0.0, imaginary_stand_in = 0.0;
  return ICFFT(first_of(Datareal, real_stand_in), first_of(Dataimaginary, imaginary_stand_in),
               number_of_data);
}

}  // namespace orvalisx
