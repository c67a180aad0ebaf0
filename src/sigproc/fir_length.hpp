// The two length tests of FIR_Filter's design.
#ifndef ORVALISX_SRC_SIGPROC_FIR_LENGTH_HPP_
#define ORVALISX_SRC_SIGPROC_FIR_LENGTH_HPP_

#include <cmath>
#include <string_view>

#include "frame/float_check.hpp"
#include "orvalisx/face_rules.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx::detail::sigproc {

enum class FirLength { Accepted, NotPowerOfTwo, TooLong };

inline constexpr std::string_view kNotPowerOfTwoMessage =
    "num_filter_weights must be a power of 2, e.g., 2, 4, 8, 16, 32, 64...";
inline constexpr std::string_view kTooLongMessage = "num_filter_weights must be less than 512";

/// The size test's bound, the number kTooLongMessage names.
inline constexpr Long kTooLong = 512;
static_assert(faces::kMaxFirWeights == kTooLong / 2,
              "the published limit is the longest power of 2 let through");

/// Whether n passes: log2(n) computed as ln(n) / ln(2) must be exactly whole
/// (exact for n up to kTooLong), and n must be below kTooLong. A non-positive
/// n fails the logarithm with the arithmetic run-time error.
inline FirLength fir_length_verdict(Long n) {
  const Double q = checked(std::log(static_cast<Double>(n)) / std::log(2.0));
  if (q != std::floor(q)) return FirLength::NotPowerOfTwo;
  if (n >= kTooLong) return FirLength::TooLong;
  return FirLength::Accepted;
}

}  // namespace orvalisx::detail::sigproc

#endif  // ORVALISX_SRC_SIGPROC_FIR_LENGTH_HPP_
