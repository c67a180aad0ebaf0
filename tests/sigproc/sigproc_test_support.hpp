// Shared pieces of the SigProcX tests: the fixture record types and a quiet host.
#ifndef ORVALISX_TESTS_SIGPROC_SIGPROC_TEST_SUPPORT_HPP_
#define ORVALISX_TESTS_SIGPROC_SIGPROC_TEST_SUPPORT_HPP_

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "orvalisx/orvalisx.hpp"

namespace sigproc_test {

struct SplineFixture {
  std::vector<double> x, y, queries, values;
};

struct IirFixture {
  double cutoff, sample;
  std::vector<double> lowpass;  // outputs for the signal's samples 1, 2, ...
};

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Whether two reals have the same bits: NaN signs and payloads and signed zeros count.
inline bool identical(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

/// A standalone host that records message-box texts instead of printing them.
struct Host {
  orvalisx::StandaloneContainer container;
  std::vector<std::string> messages;
  Host() {
    container.set_message_sink([this](std::string_view text) { messages.emplace_back(text); });
  }
};

/// A new-instance SigProcX on the given host.
struct NewSigProcX : orvalisx::SigProcX {
  explicit NewSigProcX(Host& host) : orvalisx::SigProcX(host.container) { InitNew(); }
};

inline ::testing::AssertionResult near_relative(double expected, double actual, double tolerance) {
  if (std::fabs(actual - expected) <= tolerance * std::fabs(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual
                                       << " (relative error "
                                       << std::fabs(actual - expected) / std::fabs(expected) << ")";
}

/// The tap sum of a FIR step over a ring of 2n slots as the definition reads
/// it: for i ascending, j = oldest + i and k = oldest - i wrapping within the
/// ring, y := (ring[j] taps[i] + y) + ring[k] taps[i].
inline double ring_tap_sum(const double* ring, const double* taps, orvalisx::Long n, orvalisx::Long oldest) {
  double y = 0;
  for (orvalisx::Long i = 0; i < n; ++i) {
    orvalisx::Long j = oldest + i, k = oldest - i;
    if (j > 2 * n - 1) j -= 2 * n;
    if (k < 0) k += 2 * n;
    y = (ring[j] * taps[i] + y) + ring[k] * taps[i];
  }
  return y;
}

/// The number of the RuntimeError that body raises, or 0 when it raises none.
template <class F>
orvalisx::Long error_number(F&& body) {
  try {
    body();
  } catch (const orvalisx::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

#include "sigproc/scipy_fixtures.inc"  // written by make_fixtures.py

}  // namespace sigproc_test

#endif  // ORVALISX_TESTS_SIGPROC_SIGPROC_TEST_SUPPORT_HPP_
