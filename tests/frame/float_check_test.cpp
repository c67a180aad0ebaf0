// The float checks hold in the optimised build and give the host its flags back.
#include "frame/float_check.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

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

#if defined(__x86_64__) && defined(__SSE2__)
// KeepSubnormals alone, with no member guard around it to restore the state:
// inside, subnormals are kept whatever flush modes the thread had; after it,
// exactly those modes are back, with the rounding mode, the masks and the
// flags raised inside left as they are.
TEST(FloatCheck, KeepSubnormalsLiftsTheFlushModesAndSetsThemBack) {
  constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040, kTowardZero = 0x6000;
  constexpr unsigned kOverflowFlag = 0x08, kAllFlags = 0x3F;
  volatile float tiny = std::numeric_limits<float>::denorm_min();
  volatile float two = 2.0f;
  const unsigned saved = fp_flags::read();
  for (unsigned host_modes : {0u, kFlushToZero, kDenormalsAreZero, kFlushToZero | kDenormalsAreZero,
                              kFlushToZero | kDenormalsAreZero | kTowardZero}) {
    SCOPED_TRACE(::testing::Message() << "host modes 0x" << std::hex << host_modes);
    const unsigned host =
        (saved & ~(kAllFlags | kFlushToZero | kDenormalsAreZero | kTowardZero)) | host_modes;
    fp_flags::write(host);
    {
      fp_flags::KeepSubnormals exact;
      const unsigned inside = fp_flags::read();
      EXPECT_EQ(inside & (kFlushToZero | kDenormalsAreZero), 0u);
      EXPECT_EQ(inside & ~(kAllFlags | kFlushToZero | kDenormalsAreZero),
                host & ~(kFlushToZero | kDenormalsAreZero));
      const float doubled = tiny * two;  // a subnormal operand and result, compared as bits
      EXPECT_EQ(std::bit_cast<std::uint32_t>(doubled), 2u) << "a subnormal flushed to zero";
      EXPECT_TRUE(tiny > 0.0f) << "a subnormal compared as zero";
      volatile float big = std::numeric_limits<float>::max();
      volatile float overflowed = big * two;  // a flag raised while the modes are lifted
      (void)overflowed;
    }
    const unsigned after = fp_flags::read();
    fp_flags::write(saved);
    EXPECT_EQ(after & ~kAllFlags, host & ~kAllFlags) << "the modes did not come back";
    EXPECT_NE(after & kOverflowFlag, 0u) << "a flag raised inside was lost";
  }
}
#endif

}  // namespace
}  // namespace orvalisx::detail
