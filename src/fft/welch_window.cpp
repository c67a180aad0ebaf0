// Windowing of a caller's interleaved points: blocks checked once, element by element on a fault.
#include "fft/welch_window.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/float_check.hpp"

namespace orvalisx::detail::fft {

namespace {

constexpr Long kBlockPoints = 256;

Long checked_sum(Long a, Long b) {
  Long sum;
  if (__builtin_add_overflow(a, b, &sum)) raise_error(err::overflow);
  return sum;
}

Long checked_product(Long a, Long b) {
  Long product;
  if (__builtin_mul_overflow(a, b, &product)) raise_error(err::overflow);
  return product;
}

/// Points first..first+count-1 one element at a time through the view, each
/// product tested before it is stored: raises at the first fault.
void window_each(const cpointer_double& view, Long first, Long count, Double h) {
  for (Long i = first; i < first + count; ++i) {
    Long real = checked_product(2, i);
    view.ptr(real, checked(welch_weight(i, h) * view.ptr(real)));
    Long imaginary = checked_sum(real, 1);
    view.ptr(imaginary, checked(welch_weight(i, h) * view.ptr(imaginary)));
  }
}

/// Points first..first+count-1 computed into a block, tested once and stored.
/// False, with nothing stored, when the block faulted or lies beyond the
/// reach of the view's offsets: the caller then goes element by element.
bool window_block(const cpointer_double& view, Long first, Long count, Double h) {
  std::int64_t start = 2 * std::int64_t{first};
  if (start + 2 * std::int64_t{count} - 1 > INT32_MAX) return false;
  Double* data;
  try {
    data = view.range(static_cast<Long>(start), 2 * count);
  } catch (const RuntimeError&) {
    return false;
  }
  Double block[2 * kBlockPoints];
  for (Long k = 0; k < count; ++k) {
    Double weight = welch_weight(first + k, h);
    block[2 * k] = weight * data[2 * k];
    block[2 * k + 1] = weight * data[2 * k + 1];
  }
  stores_done(block);
  if (fp_flags_raised()) {
    std::feclearexcept(kCheckedFlags);
    return false;
  }
  std::memcpy(data, block, sizeof(Double) * 2 * static_cast<std::size_t>(count));
  return true;
}

}  // namespace

Double welch_half_width(Long n) {
  return static_cast<Double>(checked_sum(n, -1)) * 0.5;
}

void window_points(const cpointer_double& view, Long n) {
  Double h = welch_half_width(n);
  for (Long first = 0, count; first < n; first += count) {
    count = std::min(kBlockPoints, n - first);
    if (!window_block(view, first, count, h)) window_each(view, first, count, h);
  }
}

}  // namespace orvalisx::detail::fft
