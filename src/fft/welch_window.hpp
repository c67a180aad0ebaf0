// The Welch window: the weight of a point and the windowing of interleaved points.
#ifndef ORVALISX_SRC_FFT_WELCH_WINDOW_HPP_
#define ORVALISX_SRC_FFT_WELCH_WINDOW_HPP_

#include <cmath>

#include "orvalisx/types.hpp"
#include "orvalisx/views.hpp"

namespace orvalisx::detail::fft {

/// h = (n - 1) * 0.5 of the window over n points; n - 1 raises 6 on overflow.
Double welch_half_width(Long n);

/// The weight of point i: 1 - ((i - h) / h)^2. For h = 0 (one point) the
/// division is 0/0, an invalid operation.
inline Double welch_weight(Long i, Double h) {
  Double f = (static_cast<Double>(i) - h) / h;
  return 1.0 - std::pow(f, 2.0);
}

/// The weights of points 0..n-1 from the thread's table (made on first use
/// of n), or nullptr when n is not tabled: one point, where the weight
/// faults, or more points than a table holds.
const Double* tabled_welch_weights(Long n, Double h);

/// The weights of a tabled n, looked up.
struct TabledWeights {
  const Double* table;
  Double operator()(Long i) const { return table[i]; }
};

/// The weights of any n, computed with half width h.
struct ComputedWeights {
  Double h;
  Double operator()(Long i) const { return welch_weight(i, h); }
};

/// Calls body(weight), weight(i) being the Welch weight of point i for n
/// points: the same values, looked up when n is tabled, else computed.
template <class Body>
void with_welch_weights(Long n, Body&& body) {
  Double h = welch_half_width(n);
  if (const Double* table = tabled_welch_weights(n, h))
    body(TabledWeights{table});
  else
    body(ComputedWeights{h});
}

/// Windows the n points of view in place, in ascending order: element 2i,
/// then 2i + 1, each times the weight of point i. A fault (6 for an overflow
/// or an invalid operation) leaves exactly the elements before it windowed.
void window_points(const cpointer_double& view, Long n);

/// Makes sure the stores to memory have happened before what follows (a
/// flag test), even where the compiler could otherwise delay them.
inline void stores_done(const void* memory) { asm volatile("" : : "r"(memory) : "memory"); }

}  // namespace orvalisx::detail::fft

#endif  // ORVALISX_SRC_FFT_WELCH_WINDOW_HPP_
