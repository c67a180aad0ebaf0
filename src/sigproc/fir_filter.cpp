// SigProcX.FIR_Filter: taps from frequency weights by an inverse transform, and a ring of 2n samples.
#include <algorithm>
#include <cstdint>

#include "frame/float_check.hpp"
#include "frame/member.hpp"
#include "frame/narrowed.hpp"
#include "frame/work_array.hpp"
#include "kestrum_binding/functions.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/views.hpp"
#include "sigproc/fir_length.hpp"
#include "sigproc/state.hpp"

namespace orvalisx {

namespace {

using detail::checked;
using detail::sigproc::DelayLine;
using detail::sigproc::FirState;

/// Element i of a FIR array; an index outside 0..512 is the subscript error.
template <class Array>
auto& at(Array& array, Long i) {
  if (static_cast<std::uint32_t>(i) > static_cast<std::uint32_t>(detail::sigproc::kFirLastIndex))
    raise_error(err::subscript);
  return array[static_cast<std::size_t>(i)];
}

/// 2 * n and 2 * n - 1 as Longs; the overflow error when they do not fit.
struct RingExtent {
  Long size;
  Long last;
};
RingExtent ring_extent(Long n) {
  RingExtent extent;
  if (__builtin_mul_overflow(n, 2, &extent.size) || __builtin_sub_overflow(extent.size, 1, &extent.last))
    raise_error(err::overflow);
  return extent;
}

/// The inverse complex transform of n points (kernel the real parts, scratch
/// the imaginary ones), divided by n. Returns realft's status.
Integer kernel_transform(FirState& fir, Long n) {
  detail::WorkArray<Double> points(0, 2 * n);
  for (Long i = 0; i < n; ++i) {
    points[2 * i] = fir.kernel[i];
    points[2 * i + 1] = fir.scratch[i];
  }
  const Long status = detail::kestrum::realft(points.data(), 2 * n, -2);
  const auto count = static_cast<Double>(n);
  for (Long j = 0; j < n; ++j) {
    // Division by a power of two can only underflow, which is not checked,
    // so one test after the loop is the same as one per element.
    fir.kernel[j] = points[2 * j] / count;
    fir.scratch[j] = points[2 * j + 1] / count;
  }
  detail::check_fp_flags();
  return detail::narrowed<Integer>(status);
}

/// Builds the taps from n weights and clears the ring. A length that fails
/// a test is reported in a message box and changes nothing. Kept out of the
/// step's way.
[[gnu::noinline]] void design(FirState& fir, Long n, const Double& filter_weights, Container& container) {
  switch (detail::sigproc::fir_length_verdict(n)) {
    case detail::sigproc::FirLength::NotPowerOfTwo:
      container.MessageBox(detail::sigproc::kNotPowerOfTwoMessage);
      return;
    case detail::sigproc::FirLength::TooLong:
      container.MessageBox(detail::sigproc::kTooLongMessage);
      return;
    case detail::sigproc::FirLength::Accepted:
      break;
  }
  // A design that fails from here on (Kestrum missing, say) leaves taps that
  // nothing has bounded, and a ring that the delay line must copy in again.
  fir.bounded = false;
  fir.line.serve(n);
  cpointer_double weights;
  weights.setpointer(const_cast<Double&>(filter_weights));
  for (Long i = 0; i < n; ++i) {
    fir.kernel[i] = weights.ptr(i);
    fir.scratch[i] = 0.0;
  }
  kernel_transform(fir, n);  // its status is not used
  fir.weight_sum = 0.0;
  for (Long i = 0; i < 2 * n; ++i) {
    if (i < n) fir.weight_sum = checked(fir.weight_sum + fir.kernel[i]);
    fir.scratch[i] = 0.0;
    fir.ring[i] = 0.0;
  }
  fir.write_position = 0;
  fir.ring_full = False;
  // Every slot, not only the 2n in use: a later step may be given a larger n.
  fir.bounded =
      detail::divisor_within_bound(fir.weight_sum) &&
      std::all_of(fir.kernel.begin(), fir.kernel.end(), [](Double v) { return detail::within_bound(v); }) &&
      std::all_of(fir.ring.begin(), fir.ring.end(), [](Double v) { return detail::within_bound(v); });
}

/// y over the taps from the oldest sample on: for i ascending,
/// y := (ring[j] tap + y) + ring[k] tap, with j = oldest + i and
/// k = oldest - i wrapping within the ring. Every index is checked as it is
/// reached.
Double tap_sum_checked(const FirState& fir, const FirState::Array& ring_slots, Long n, Long oldest,
                       RingExtent ring) {
  Double y = 0.0;
  for (Long i = 0; i < n; ++i) {
    Long j = oldest + i;
    if (j > ring.last) j -= ring.size;
    Long k = oldest - i;
    if (k < 0) k += ring.size;
    const Double tap = at(fir.kernel, i);
    y = (at(ring_slots, j) * tap + y) + at(ring_slots, k) * tap;
  }
  return y;
}

/// Puts x into the ring; once the ring is full, the output of the taps over
/// it, each tap weighing the two samples of the same distance from the
/// oldest one, divided by the weight sum. The ring position, the full flag
/// and the output pass through the step's arguments; the sample goes into
/// the ring and the delay line directly, which a second run repeats unchanged.
template <class Check>
[[gnu::always_inline]] inline Long step(Check check, FirState::Array& ring_slots, DelayLine& line,
                                        const FirState& fir, Long n, Double x, Long& write_position,
                                        Boolean& ring_full, Double& filter_data) {
  const RingExtent ring = ring_extent(n);
  at(ring_slots, write_position) = x;
  const bool on_line = line.follow(ring_slots.data(), n, write_position, x);
  write_position += 1;
  if (write_position > ring.last) {
    ring_full = True;
    write_position = 0;
  }
  if (ring_full == False) return 0;
  // The design's length, as callers pass it, runs over the delay line; any
  // other length over the ring, with each index checked.
  const Long oldest = write_position;
  const Double y =
      on_line ? line.tap_sum(fir.kernel.data(), oldest) : tap_sum_checked(fir, ring_slots, n, oldest, ring);
  // y is a local: one test of the sum covers every partial sum.
  filter_data = check(y / fir.weight_sum);
  return 0;
}

}  // namespace

Variant SigProcX::FIR_Filter(Boolean init, Double x, Long num_filter_weights, const Double& filter_weights,
                             Double& filter_data) {
  filter_data = 0.0;
  FirState& fir = state_->fir;
  if (init != False) {
    detail::run_trapped(0, [&] {
      design(fir, num_filter_weights, filter_weights, container());
      return 0;
    });
  } else {
    // Taps, weight sum and samples within the bound: sums of at most 1026
    // bounded products, divided by a bounded divisor, cannot fault.
    fir.bounded = fir.bounded && detail::within_bound(x);
    detail::run_staged_trapped(
        Long{0}, fir.bounded,
        [&fir, x, n = num_filter_weights](auto check, Long& write_position, Boolean& ring_full,
                                          Double& output) {
          return step(check, fir.ring, fir.line, fir, n, x, write_position, ring_full, output);
        },
        fir.write_position, fir.ring_full, filter_data);
  }
  return Variant::from_integer(0);
}

}  // namespace orvalisx
