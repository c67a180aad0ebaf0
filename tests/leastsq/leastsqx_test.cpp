#include <gtest/gtest.h>
#include "orvalisx/leastsqx.hpp"
TEST(LeastSqX, Placeholder) {}
