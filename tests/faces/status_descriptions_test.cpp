// The words of the searches' and fits' statuses: each status the members return, described as every face
// shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "orvalisx.h"
#include "orvalisx/orvalisx.hpp"

namespace {

using namespace orvalisx;
using faces::StatusOf;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// The status of one search of f between a and b to xacc.
Long search(StatusOf member, double (*f)(double), double a, double b, double xacc = 1e-10) {
  StandaloneContainer host;
  RootX root(host);
  root.InitNew();
  Double x = 0.0, y = 0.0;
  const UserFunc function = [&] { root.yy(f(root.xx())); };
  return member == StatusOf::minmaxfind ? root.minmaxfind(a, b, xacc, x, y, function)
                                        : root.rootfind(a, b, xacc, x, y, function);
}

/// The status of a fit of model (empty: the built-in polynomial) with count coefficients to (x, y).
Long fit(std::vector<double> x, std::vector<double> y, Long count,
         const std::function<void(LeastSqX&)>& model = {}) {
  StandaloneContainer host;
  LeastSqX fitting(host);
  fitting.InitNew();
  std::vector<double> sigma(x.size(), 1.0), co(count, 1.0), deviations(count);
  double chi_square = 0.0;
  const UserFunc function = model ? UserFunc([&] { model(fitting); }) : UserFunc();
  return fitting.FitData(static_cast<Long>(x.size()), count, x, y, sigma, function, co, deviations,
                         chi_square);
}

struct Case {
  const char* what;
  StatusOf member;
  std::function<Long()> run;  // empty: a status these members cannot be brought to here
  Long status;
  const char* words;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a root", StatusOf::rootfind,
       [] {
         return search(
             StatusOf::rootfind, [](double t) { return t - 0.5; }, 0, 1);
       },
       0, "a root"},
      {"no sign change", StatusOf::rootfind,
       [] {
         return search(
             StatusOf::rootfind, [](double t) { return t * t + 1; }, -1, 1);
       },
       -1, "no sign change between the ends"},
      {"a step at 0 to xacc 0", StatusOf::rootfind,
       [] {
         return search(
             StatusOf::rootfind, [](double t) { return t < 0 ? -1.0 : 1.0; }, -1, 2, 0);
       },
       -2, "no convergence within the evaluation limit"},
      {"an end not finite", StatusOf::rootfind,
       [] {
         return search(
             StatusOf::rootfind, [](double t) { return t; }, -1, kInf);
       },
       -3, "bad arguments (an end not finite, xacc negative or NaN, or no function)"},
      {"stopped", StatusOf::rootfind, {}, -4, "stopped"},
      {"NaN inside", StatusOf::rootfind,
       [] {
         return search(
             StatusOf::rootfind, [](double t) { return t > 0.1 && t < 0.9 ? kNaN : t - 0.5; }, 0, 1);
       },
       -5, "the function gave NaN"},
      {"a pole", StatusOf::rootfind,
       [] {
         return search(
             StatusOf::rootfind, [](double t) { return 1 / (t - 0.3); }, 0, 1);
       },
       -6, "f changes sign without a zero there (a pole or a jump)"},
      {"a minimum", StatusOf::minmaxfind,
       [] {
         return search(
             StatusOf::minmaxfind, [](double t) { return (t - 0.25) * (t - 0.25); }, 0, 1);
       },
       1, "a minimum"},
      {"a maximum", StatusOf::minmaxfind,
       [] {
         return search(
             StatusOf::minmaxfind, [](double t) { return -(t - 0.25) * (t - 0.25); }, 0, 1);
       },
       2, "a maximum"},
      {"monotonic", StatusOf::minmaxfind,
       [] {
         return search(
             StatusOf::minmaxfind, [](double t) { return t; }, 0, 1);
       },
       -1, "no extremum inside the interval"},
      {"evaluation limit", StatusOf::minmaxfind, {}, -2, "no convergence within the evaluation limit"},
      {"xacc NaN", StatusOf::minmaxfind,
       [] {
         return search(
             StatusOf::minmaxfind, [](double t) { return t * t; }, -1, 1, kNaN);
       },
       -3, "bad arguments (an end not finite, xacc negative or NaN, or no function)"},
      {"stopped", StatusOf::minmaxfind, {}, -4, "stopped"},
      {"NaN everywhere", StatusOf::minmaxfind,
       [] {
         return search(
             StatusOf::minmaxfind, [](double) { return kNaN; }, 0, 1);
       },
       -5, "the function gave NaN"},
      {"a line", StatusOf::FitData,
       [] {
         return fit({0, 1, 2}, {1, 3, 5}, 2);
       },
       0, "converged"},
      {"a model raising", StatusOf::FitData,
       [] {
         return fit({0, 1, 2}, {1, 3, 5}, 1, [](LeastSqX&) { raise_error(err::overflow); });
       },
       -1, "a run-time error ended the fit"},
      {"a NaN abscissa", StatusOf::FitData,
       [] {
         return fit({0, kNaN, 2}, {1, 3, 5}, 2);
       },
       -2, "bad arguments (a value that is not finite, or a sigma whose reciprocal overflows)"},
      {"two points, three coefficients", StatusOf::FitData,
       [] {
         return fit({0, 1}, {1, 3}, 3);
       },
       -3, "fewer points than coefficients"},
      {"one abscissa for a line", StatusOf::FitData,
       [] {
         return fit({1, 1, 1}, {1, 3, 5}, 2);
       },
       -4, "the coefficients cannot be told apart (rank deficient)"},
      {"no convergence",
       StatusOf::FitData,
       {},
       -5,
       "no convergence within the evaluation limit; the best point found"},
      {"stopped", StatusOf::FitData, {}, -6, "stopped"},
      {"an infinite model", StatusOf::FitData,
       [] {
         return fit({0, 1, 2}, {1, 3, 5}, 1, [](LeastSqX& f) { f.yy(kInf); });
       },
       -7, "the model gave a value that is not finite"},
      {"memory", StatusOf::FitData, {}, -8, "out of memory"},
      {"rootfind's 1", StatusOf::rootfind, {}, 1, "unknown status"},
      {"rootfind's -7", StatusOf::rootfind, {}, -7, "unknown status"},
      {"minmaxfind's 0", StatusOf::minmaxfind, {}, 0, "unknown status"},
      {"minmaxfind's -6", StatusOf::minmaxfind, {}, -6, "unknown status"},
      {"FitData's 1", StatusOf::FitData, {}, 1, "unknown status"},
      {"FitData's -9", StatusOf::FitData, {}, -9, "unknown status"},
  };
  return all;
}

TEST(StatusDescriptions, EachStatusAMemberReturnsHasItsWords) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    if (c.run) {
      EXPECT_EQ(c.run(), c.status);
    }
    EXPECT_EQ(faces::status_description(c.member, c.status), c.words);
  }
}

TEST(StatusDescriptions, TheCInterfaceGivesTheSameWords) {
  const std::pair<StatusOf, int32_t> members[] = {{StatusOf::rootfind, OX_STATUS_OF_ROOTFIND},
                                                  {StatusOf::minmaxfind, OX_STATUS_OF_MINMAXFIND},
                                                  {StatusOf::FitData, OX_STATUS_OF_FITDATA}};
  for (const auto& [member, c_member] : members)
    for (Long status = -10; status <= 10; ++status)
      EXPECT_EQ(std::string(ox_status_description(c_member, status)),
                faces::status_description(member, status))
          << c_member << " " << status;
  for (int32_t not_a_member : {-1, 3, 1000})
    EXPECT_STREQ(ox_status_description(not_a_member, 0), "unknown status");
}

}  // namespace
