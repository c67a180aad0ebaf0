// The C interface's error numbers and descriptions are those of the library's one table.
#include <gtest/gtest.h>
#include <orvalisx.h>

#include <string_view>

#include "orvalisx/error.hpp"

namespace {

TEST(CErrorNumbers, EveryNumberReadsAsTheLibrarysDescription) {
  // Starts below zero so that numbers with no entry of their own, such as -1 and 0, are compared
  // too; the first mismatch ends the test and prints its number.
  for (int32_t number = -2; number <= 1100; ++number) {
    ASSERT_EQ(std::string_view(ox_error_description(number)), orvalisx::error_description(number)) << number;
  }
}

TEST(CErrorNumbers, ARaisedNumberComesBackWithItsDescription) {
  for (orvalisx::Long number : {orvalisx::err::type_mismatch, orvalisx::err::internal_error, 777}) {
    try {
      orvalisx::raise_error(number);
    } catch (const orvalisx::RuntimeError& error) {
      EXPECT_EQ(error.description(), ox_error_description(number));
      // Both sides are C strings: without the string_view, EXPECT_EQ would compare their
      // addresses, not their text.
      EXPECT_EQ(std::string_view(error.what()), ox_error_description(number));
    }
  }
}

}  // namespace
