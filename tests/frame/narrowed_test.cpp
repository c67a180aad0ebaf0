// Narrowing to a smaller whole-number type: the values that fit pass unchanged, the others are error 6.
#include "frame/narrowed.hpp"

#include <gtest/gtest.h>

namespace {

using namespace orvalisx;

TEST(Narrowed, ValuesThatFitPassAndTheOthersOverflow) {
  struct Case {
    Long value;
    bool fits;
  };
  const Case cases[] = {{0, true},       {32767, true},  {-32768, true},          {32768, false},
                        {-32769, false}, {40000, false}, {-2147483647 - 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.fits) {
      EXPECT_EQ(detail::narrowed<Integer>(c.value), c.value);
    } else {
      try {
        detail::narrowed<Integer>(c.value);
        ADD_FAILURE() << "narrowed";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), err::overflow);
      }
    }
  }
}

}  // namespace
