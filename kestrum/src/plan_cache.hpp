// The cache of FFTW plans for realft and realft_split, and the policy that chooses each plan.
#ifndef KESTRUM_SRC_PLAN_CACHE_HPP_
#define KESTRUM_SRC_PLAN_CACHE_HPP_

#include <fftw3.h>

#include <compare>
#include <cstdint>

namespace kestrum {

/// How plans are chosen, read once from ORVALISX_FFT_PLANNER at the first transform.
enum class PlannerPolicy {
  estimate,  // "estimate": FFTW_ESTIMATE only, no wisdom imported
  wisdom,    // "wisdom" (the default): wisdom's plan where it holds one, else FFTW_ESTIMATE
  measure,   // "measure": as wisdom, then one time-limited FFTW_MEASURE plan after repeated use
};
PlannerPolicy planner_policy();

/// What a plan is made for: a plan runs only on data of the alignment it was made for.
struct PlanKey {
  int32_t points;       // complex points, at least 1
  int32_t direction;    // 2 forward, -2 inverse
  int alignment;        // fftw_alignment_of the data
  int32_t threads = 1;  // FFTW's thread count for the plan (fft_threads.hpp)
  auto operator<=>(const PlanKey&) const = default;
};

/// The in-place plan to execute for key on data of key's alignment; nullptr
/// when FFTW cannot plan it, or when the memory FFTW may take to make or to
/// run it cannot be had now (fftw_memory.hpp). The first call of a key makes
/// its plan, from wisdom or estimated, neither of which reads or writes
/// data; every later call gets the same plan, except under the measure
/// policy, where one FFTW_MEASURE plan, made on scratch memory, replaces an
/// estimated one at the kMeasureAfterUses-th call. No plan is made twice;
/// planning is serialised, the plans returned may be executed concurrently.
fftw_plan plan_for(const PlanKey& key, fftw_complex* data);

inline constexpr uint32_t kMeasureAfterUses = 16;
/// FFTW's time limit for one measured plan, in seconds (FFTW keeps to it approximately).
inline constexpr double kMeasureSeconds = 2.0;

}  // namespace kestrum

#endif  // KESTRUM_SRC_PLAN_CACHE_HPP_
