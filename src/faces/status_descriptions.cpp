// The one table of what the statuses of rootfind, minmaxfind and FitData mean, as the faces show them.
#include <kestrum.h>

#include <string_view>

#include "orvalisx/face_rules.hpp"

namespace orvalisx::faces {

namespace {

struct StatusEntry {
  StatusOf member;
  Long status;
  std::string_view description;
};

// Both searches fail alike but for what each looks for.
constexpr std::string_view kNoConvergence = "no convergence within the evaluation limit";
constexpr std::string_view kBadSearch =
    "bad arguments (an end not finite, xacc negative or NaN, or no function)";
constexpr std::string_view kStopped = "stopped";
constexpr std::string_view kSearchNaN = "the function gave NaN";

/// FitData's own status: a run-time error its trap caught (the others are the library's).
constexpr Long kFitTrapped = -1;

constexpr StatusEntry kStatuses[] = {
    {StatusOf::rootfind, KESTRUM_ROOTFIND_FOUND, "a root"},
    {StatusOf::rootfind, KESTRUM_ROOTFIND_NOT_BRACKETED, "no sign change between the ends"},
    {StatusOf::rootfind, KESTRUM_ROOTFIND_MAX_ITERATIONS, kNoConvergence},
    {StatusOf::rootfind, KESTRUM_ROOTFIND_BAD_ARGUMENT, kBadSearch},
    {StatusOf::rootfind, KESTRUM_ROOTFIND_ABORTED, kStopped},
    {StatusOf::rootfind, KESTRUM_ROOTFIND_NAN_VALUE, kSearchNaN},
    {StatusOf::rootfind, KESTRUM_ROOTFIND_NOT_A_ZERO,
     "f changes sign without a zero there (a pole or a jump)"},
    {StatusOf::minmaxfind, KESTRUM_MINMAXFIND_MINIMUM, "a minimum"},
    {StatusOf::minmaxfind, KESTRUM_MINMAXFIND_MAXIMUM, "a maximum"},
    {StatusOf::minmaxfind, KESTRUM_MINMAXFIND_NO_EXTREMUM, "no extremum inside the interval"},
    {StatusOf::minmaxfind, KESTRUM_MINMAXFIND_MAX_ITERATIONS, kNoConvergence},
    {StatusOf::minmaxfind, KESTRUM_MINMAXFIND_BAD_ARGUMENT, kBadSearch},
    {StatusOf::minmaxfind, KESTRUM_MINMAXFIND_ABORTED, kStopped},
    {StatusOf::minmaxfind, KESTRUM_MINMAXFIND_NAN_VALUE, kSearchNaN},
    {StatusOf::FitData, KESTRUM_OK, "converged"},
    {StatusOf::FitData, kFitTrapped, "a run-time error ended the fit"},
    {StatusOf::FitData, KESTRUM_LS_BAD_ARGUMENT,
     "bad arguments (a value that is not finite, or a sigma whose reciprocal overflows)"},
    {StatusOf::FitData, KESTRUM_LS_TOO_FEW_POINTS, "fewer points than coefficients"},
    {StatusOf::FitData, KESTRUM_LS_RANK_DEFICIENT, "the coefficients cannot be told apart (rank deficient)"},
    {StatusOf::FitData, KESTRUM_LS_NO_CONVERGENCE,
     "no convergence within the evaluation limit; the best point found"},
    {StatusOf::FitData, KESTRUM_LS_ABORTED, kStopped},
    {StatusOf::FitData, KESTRUM_LS_NOT_FINITE, "the model gave a value that is not finite"},
    {StatusOf::FitData, KESTRUM_LS_NO_MEMORY, "out of memory"},
};

}  // namespace

std::string_view status_description(StatusOf member, Long status) noexcept {
  for (const StatusEntry& entry : kStatuses)
    if (entry.member == member && entry.status == status) return entry.description;
  return "unknown status";
}

}  // namespace orvalisx::faces
