// The planner policy from the environment, the wisdom files, and FFTW's planner calls.
#include "planner.hpp"

#include <cstdlib>
#include <cstring>

#include "fft_threads.hpp"

namespace kestrum {

namespace {

PlannerPolicy policy_from_environment() {
  const char* value = std::getenv("ORVALISX_FFT_PLANNER");
  if (value == nullptr) return PlannerPolicy::wisdom;
  if (std::strcmp(value, "estimate") == 0) return PlannerPolicy::estimate;
  if (std::strcmp(value, "measure") == 0) return PlannerPolicy::measure;
  return PlannerPolicy::wisdom;  // "wisdom", empty, or a value we do not know: the default
}

int fftw_sign(int32_t direction) { return direction == 2 ? FFTW_FORWARD : FFTW_BACKWARD; }

}  // namespace

PlannerPolicy planner_policy() {
  static const PlannerPolicy policy = policy_from_environment();
  return policy;
}

void import_wisdom() {
  if (planner_policy() == PlannerPolicy::estimate) return;
  fftw_import_system_wisdom();
  const char* file = std::getenv("ORVALISX_FFTW_WISDOM");
  if (file != nullptr && *file != '\0') fftw_import_wisdom_from_filename(file);
}

fftw_plan make_plan(const PlanKey& key, fftw_complex* data, unsigned flags) {
  plan_with_threads(key.threads);
  return fftw_plan_dft_1d(key.points, data, data, fftw_sign(key.direction), flags);
}

}  // namespace kestrum
