// The float checks hold in the optimised build and give the host its flags back.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "frame/float_check.hpp"
#include "frame/member.hpp"

namespace orvalisx::detail {
namespace {

// Inputs the optimiser cannot see, so nothing is folded at compile time.
volatile double big = 1e308, ten = 10.0, one = 1.0, zero = 0.0;

template <class Compute>
Long stored_error(Compute compute) {
  double stored = 0.0;
  try {
    run_member([&] { stored = checked(compute()); });
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

TEST(FloatCheck, FaultsOfStoredResultsRaiseTheirNumbers) {
  EXPECT_EQ(stored_error([] { return big * ten; }), err::overflow);
  EXPECT_EQ(stored_error([] { return one / zero; }), err::division_by_zero);
  EXPECT_EQ(stored_error([] { return zero / zero; }), err::overflow);
  EXPECT_EQ(stored_error([] { return big * one; }), 0);
}

TEST(FloatCheck, QuietNanAndInfinityPassingThroughRaiseNothing) {
  volatile double nan = std::numeric_limits<double>::quiet_NaN();
  volatile double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(stored_error([&] { return nan + one; }), 0);
  EXPECT_EQ(stored_error([&] { return inf * ten; }), 0);
  EXPECT_EQ(stored_error([&] { return -inf; }), 0);
}

TEST(FloatCheck, GuardHidesTheHostsFlagsAndRestoresThem) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_DIVBYZERO);  // the host's own flag, from before the call
  EXPECT_EQ(stored_error([] { return big * one; }), 0);
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  EXPECT_EQ(stored_error([] { return big * ten; }), err::overflow);
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW)) << "the member's fault leaked to the host";
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(FloatCheck, ForeignScopeDiscardsTheLibrarysFlags) {
  run_member([] {
    {
      ForeignFpScope scope;
      volatile double r = big * ten;
      (void)r;
    }
    EXPECT_FALSE(fp_flags_raised());
  });
}

}  // namespace
}  // namespace orvalisx::detail
