// The cache of FFTW plans for realft: one entry per (points, direction, alignment of the data).
#ifndef KESTRUM_SRC_PLAN_CACHE_HPP_
#define KESTRUM_SRC_PLAN_CACHE_HPP_

#include <fftw3.h>

#include <compare>
#include <cstdint>

namespace kestrum {

/// What a plan is made for: a plan runs only on data of the alignment it was made for.
struct PlanKey {
  int32_t points;     // complex points, at least 1
  int32_t direction;  // 2 forward, -2 inverse
  int alignment;      // fftw_alignment_of the data
  auto operator<=>(const PlanKey&) const = default;
};

/// The plan to execute for key, in place, on data of key's alignment; nullptr
/// when FFTW cannot plan it. The first calls of a key get an FFTW_ESTIMATE
/// plan (made without touching data); once a key has been used
/// kMeasureAfterUses times, one FFTW_MEASURE plan is made on scratch buffers
/// of the same alignment and served from then on. No plan is made twice;
/// planning is serialised, the plans returned may be executed concurrently.
/// data is only passed to the estimating planner, which never reads or writes it.
fftw_plan plan_for(const PlanKey& key, fftw_complex* data);

inline constexpr uint32_t kMeasureAfterUses = 16;

}  // namespace kestrum

#endif  // KESTRUM_SRC_PLAN_CACHE_HPP_
