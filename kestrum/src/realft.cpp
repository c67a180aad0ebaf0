// realft: an in-place complex FFT of count / 2 points on FFTW, with cached plans.
#include <fftw3.h>

#include <map>
#include <mutex>
#include <tuple>

#include "kestrum.h"

namespace {

using PlanKey = std::tuple<int32_t, int32_t, int>;  // points, direction, alignment

std::mutex planner_mutex;  // FFTW's planner is not thread-safe; execution is
// Never destroyed: plans live as long as the process, and stay reachable for leak checkers.
std::map<PlanKey, fftw_plan>& plans = *new std::map<PlanKey, fftw_plan>;

fftw_plan plan_for(fftw_complex* data, int32_t points, int32_t direction) {
  PlanKey key{points, direction, fftw_alignment_of(reinterpret_cast<double*>(data))};
  std::lock_guard lock(planner_mutex);
  auto it = plans.find(key);
  if (it != plans.end()) return it->second;
  fftw_plan plan = fftw_plan_dft_1d(points, data, data, direction == 2 ? FFTW_FORWARD : FFTW_BACKWARD,
                                    FFTW_ESTIMATE);
  if (plan != nullptr) plans.emplace(key, plan);
  return plan;
}

}  // namespace

extern "C" KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction) {
  if (count < 0) return KESTRUM_REALFT_NEGATIVE_COUNT;
  if (count % 2 != 0) return KESTRUM_REALFT_ODD_COUNT;
  if (direction != 2 && direction != -2) return KESTRUM_REALFT_BAD_DIRECTION;
  if (count == 0) return KESTRUM_OK;
  auto* points = reinterpret_cast<fftw_complex*>(data);
  fftw_plan plan = plan_for(points, count / 2, direction);
  if (plan == nullptr) return KESTRUM_REALFT_NO_PLAN;
  fftw_execute_dft(plan, points, points);
  return KESTRUM_OK;
}
