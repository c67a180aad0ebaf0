// RootX: placeholder replaced below.
#include <gtest/gtest.h>
TEST(RootX, Builds) { SUCCEED(); }
