// FFTW planning for the plan cache: the planner policy, wisdom, and one plan per call of FFTW's planner.
#ifndef KESTRUM_SRC_PLANNER_HPP_
#define KESTRUM_SRC_PLANNER_HPP_

#include <fftw3.h>

#include "plan_cache.hpp"

namespace kestrum {

/// Readies FFTW's planner for the process, before its first plan: FFTW's
/// threads initialised (init_threads), then, unless the policy is estimate,
/// FFTW's system wisdom and the file named by ORVALISX_FFTW_WISDOM imported.
/// The file is read only when it is a regular file of at most
/// KESTRUM_WISDOM_MAX_BYTES (a FIFO would block, /dev/zero never end, /dev/stdin take
/// the host's input); a file that is missing, unreadable, anything else, or
/// refused by FFTW changes nothing (FFTW keeps its wisdom as it was), and
/// wisdom_file() tells which it was. Call with FFTW's planner serialised,
/// once per process.
void prepare_planner();

/// What became of the file named by ORVALISX_FFTW_WISDOM: a KESTRUM_WISDOM_*
/// status (kestrum.h), KESTRUM_WISDOM_NOT_READ before prepare_planner.
int32_t wisdom_file();

/// A new in-place plan for key on data, made with the given FFTW planner
/// flags; nullptr when FFTW cannot make it (for FFTW_WISDOM_ONLY: when wisdom
/// holds no plan of that rigour for the problem). Call with FFTW's planner serialised.
fftw_plan make_plan(const PlanKey& key, fftw_complex* data, unsigned flags);

}  // namespace kestrum

#endif  // KESTRUM_SRC_PLANNER_HPP_
