// FFTW planning for the plan cache: the planner policy, wisdom, and one plan per call of FFTW's planner.
#ifndef KESTRUM_SRC_PLANNER_HPP_
#define KESTRUM_SRC_PLANNER_HPP_

#include <fftw3.h>

#include "plan_cache.hpp"

namespace kestrum {

/// Imports FFTW's system wisdom and the file named by ORVALISX_FFTW_WISDOM,
/// unless the policy is estimate. A missing or unreadable file, or one FFTW
/// refuses, changes nothing (FFTW keeps its wisdom as it was). Call with
/// FFTW's planner serialised, once per process.
void import_wisdom();

/// A new in-place plan for key on data, made with the given FFTW planner
/// flags; nullptr when FFTW cannot make it (for FFTW_WISDOM_ONLY: when wisdom
/// holds no plan of that rigour for the problem). Call with FFTW's planner serialised.
fftw_plan make_plan(const PlanKey& key, fftw_complex* data, unsigned flags);

}  // namespace kestrum

#endif  // KESTRUM_SRC_PLANNER_HPP_
