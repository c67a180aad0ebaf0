// Windowing of a caller's interleaved points: blocks checked once, element by element on a fault.
#include "fft/welch_window.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "frame/float_check.hpp"

namespace orvalisx::detail::fft {

namespace {

constexpr Long kBlockPoints = 256;
// Larger windows are computed as they go: their passes are bound by memory, not by the division.
constexpr Long kTabledPoints = 1 << 16;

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
template <class Weight>
void window_each(const cpointer_double& view, Long first, Long count, const Weight& weight) {
  for (Long i = first; i < first + count; ++i) {
    Long real = checked_product(2, i);
    view.ptr(real, checked(weight(i) * view.ptr(real)));
    Long imaginary = checked_sum(real, 1);
    view.ptr(imaginary, checked(weight(i) * view.ptr(imaginary)));
  }
}

// The block products are bound by loads, stores and the weights' divisions:
// on x86-64 they are also compiled for AVX2, chosen when the library is loaded.
// Not under ThreadSanitizer: its run-time is not up when the loader picks the clone.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ORVALISX_WINDOW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVALISX_WINDOW_CLONES
#endif

/// block[2k] := weights[k] * data[2k], block[2k+1] := weights[k] * data[2k+1] for k < count.
ORVALISX_WINDOW_CLONES void weigh_points(const Double* __restrict weights, const Double* __restrict data,
                                         Double* __restrict block, Long count) {
  for (Long k = 0; k < count; ++k) {
    block[2 * k] = weights[k] * data[2 * k];
    block[2 * k + 1] = weights[k] * data[2 * k + 1];
  }
}

/// As weigh_points, with the weights of points first..first+count-1 computed for half width h.
ORVALISX_WINDOW_CLONES void weigh_points(Long first, Double h, const Double* __restrict data,
                                         Double* __restrict block, Long count) {
  for (Long k = 0; k < count; ++k) {
    Double w = welch_weight(first + k, h);
    block[2 * k] = w * data[2 * k];
    block[2 * k + 1] = w * data[2 * k + 1];
  }
}

void weigh_block(const TabledWeights& weights, Long first, const Double* data, Double* block, Long count) {
  weigh_points(weights.table + first, data, block, count);
}

void weigh_block(const ComputedWeights& weights, Long first, const Double* data, Double* block, Long count) {
  weigh_points(first, weights.h, data, block, count);
}

/// Points first..first+count-1 computed into a block, tested once and stored.
/// False, with nothing stored, when the block faulted or lies beyond the
/// reach of the view's offsets: the caller then goes element by element.
template <class Weight>
bool window_block(const cpointer_double& view, Long first, Long count, const Weight& weight) {
  std::int64_t start = 2 * std::int64_t{first};
  if (start + 2 * std::int64_t{count} - 1 > INT32_MAX) return false;
  Double* data;
  try {
    data = view.range(static_cast<Long>(start), 2 * count);
  } catch (const RuntimeError&) {
    return false;
  }
  Double block[2 * kBlockPoints];
  weigh_block(weight, first, data, block, count);
  stores_done(block);
  if (fp_flags_raised()) {
    clear_fp_flags();
    return false;
  }
  std::memcpy(data, block, sizeof(Double) * 2 * static_cast<std::size_t>(count));
  return true;
}

}  // namespace

Double welch_half_width(Long n) { return static_cast<Double>(checked_sum(n, -1)) * 0.5; }

const Double* tabled_welch_weights(Long n, Double h) {
  if (n < 2 || n > kTabledPoints) return nullptr;
  // The weights of the last length tabled on this thread (they depend on
  // the length only, so they are computed once per length).
  struct Table {
    Long points = 0;
    std::vector<Double> weights;
  };
  thread_local Table table;
  if (table.points != n) {
    table.points = 0;
    try {
      table.weights.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      return nullptr;  // computed as they go instead
    }
    // With h at least 0.5 no weight raises a checked flag.
    for (Long i = 0; i < n; ++i) table.weights[i] = welch_weight(i, h);
    table.points = n;
  }
  return table.weights.data();
}

void window_points(const cpointer_double& view, Long n) {
  with_welch_weights(n, [&](const auto& weight) {
    for (Long first = 0, count; first < n; first += count) {
      count = std::min(kBlockPoints, n - first);
      if (!window_block(view, first, count, weight)) window_each(view, first, count, weight);
    }
  });
}

}  // namespace orvalisx::detail::fft
