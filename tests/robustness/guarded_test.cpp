// The guarded arrays the hostile tests rest on: a recorder that misses a change would pass every fault.
#include "robustness/guarded.hpp"

#include <gtest/gtest.h>

namespace {

using robustness::Guarded;
using robustness::Recorded;

TEST(Recorded, SeesEveryChangedBitAndEveryWrittenGuard) {
  Guarded<double> a{0.0, 2.0}, b(3, 0.5);
  const Recorded before{&a, &b};
  EXPECT_TRUE(before.intact());
  a[0] = -0.0;  // equal as a value, not as bits
  EXPECT_FALSE(before.intact());
  EXPECT_TRUE(before.intact(false)) << "only the guards are asked for";
  a[0] = 0.0;
  EXPECT_TRUE(before.intact());
  b[2] = -0.5;  // the last element of the second array
  EXPECT_FALSE(before.intact());
  b[2] = 0.5;
  (&b.first())[3] = 0.0;  // the first guard behind it
  EXPECT_FALSE(before.intact(false));
}

TEST(Recorded, SeesTheGuardInFrontOfAnEmptyArray) {
  Guarded<double> empty(0);
  const Recorded before{&empty};
  EXPECT_TRUE(before.intact());
  (&empty.first())[-1] = 0.0;
  EXPECT_FALSE(before.intact());
}

}  // namespace
