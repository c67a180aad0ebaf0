// Variant conversions: rounding, the overflow and type-mismatch errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvalisx/container.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/sigprocx.hpp"
#include "support/error_number.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {
namespace {

using testing::error_number;

TEST(Variant, EmptyConvertsToZeroAndFalse) {
  Variant empty;
  EXPECT_EQ(empty.type(), VariantType::Empty);
  EXPECT_EQ(empty.to_long(), 0);
  EXPECT_EQ(empty.to_double(), 0.0);
  EXPECT_EQ(empty.to_boolean(), False);
  EXPECT_EQ(empty.to_string(), u"");
}

TEST(Variant, NarrowingRoundsHalfToEvenAndChecksRange) {
  struct Row {
    Double value;
    Long as_long;  // 0 with long_error set when it does not fit
    Long long_error;
    Long integer_error;
  };
  const Row rows[] = {
      {2.5, 2, 0, 0},          {3.5, 4, 0, 0},           {-2.5, -2, 0, 0},
      {32767.4, 32767, 0, 0},  {32767.5, 32768, 0, 6},   {-32768.5, -32768, 0, 0},
      {2147483647.4, 2147483647, 0, 6}, {2147483647.5, 0, 6, 6}, {-2147483648.5, -2147483647 - 1, 0, 6},
      {NAN, 0, 6, 6},          {INFINITY, 0, 6, 6},
  };
  for (const Row& row : rows) {
    Variant v = Variant::from_double(row.value);
    EXPECT_EQ(error_number([&] { v.to_long(); }), row.long_error) << row.value;
    EXPECT_EQ(error_number([&] { v.to_integer(); }), row.integer_error) << row.value;
    if (row.long_error == 0) {
      EXPECT_EQ(v.to_long(), row.as_long) << row.value;
    }
  }
  EXPECT_EQ(error_number([] { Variant::from_long(40000).to_integer(); }), err::overflow);
  EXPECT_EQ(Variant::from_long(-32768).to_integer(), -32768);
}

TEST(Variant, BooleansAndStrings) {
  EXPECT_EQ(Variant::from_boolean(5).to_boolean(), True);
  EXPECT_EQ(Variant::from_boolean(5).to_long(), -1);
  EXPECT_EQ(Variant::from_double(0.25).to_boolean(), True);
  EXPECT_EQ(Variant::from_boolean(True).to_string(), u"True");
  EXPECT_EQ(Variant::from_string(u" 12 ").to_long(), 12);
  EXPECT_EQ(Variant::from_string(u"false").to_boolean(), False);
  EXPECT_EQ(Variant::from_double(0.1).to_string(), u"0.1");
  EXPECT_EQ(Variant::from_string(Variant::from_double(1.0 / 3).to_string()).to_double(), 1.0 / 3);
  EXPECT_EQ(error_number([] { Variant::from_string(u"12abc").to_long(); }), err::type_mismatch);
  EXPECT_EQ(error_number([] { Variant::from_string(u"").to_double(); }), err::type_mismatch);
}

// A NaN is neither True nor False: converting it to a Boolean is the type
// mismatch (13), directly and when a Boolean property loads one.
TEST(Variant, NanIsNoBoolean) {
  for (Double nan : {std::numeric_limits<Double>::quiet_NaN(), -std::numeric_limits<Double>::quiet_NaN()}) {
    EXPECT_EQ(error_number([&] { Variant::from_double(nan).to_boolean(); }), err::type_mismatch);
  }
  EXPECT_EQ(error_number([] { Variant::from_string(u"nan").to_boolean(); }), err::type_mismatch);
  EXPECT_EQ(Variant::from_double(std::numeric_limits<Double>::infinity()).to_boolean(), True);
  EXPECT_EQ(Variant::from_double(-0.0).to_boolean(), False);

  StandaloneContainer document;
  document.properties().write("Init_Filter", Variant::from_double(std::numeric_limits<Double>::quiet_NaN()),
                              Variant::from_integer(0));
  SigProcX loaded(document);
  EXPECT_EQ(error_number([&] { loaded.ReadProperties(); }), err::type_mismatch);
  document.properties().write("Init_Filter", Variant::from_double(0.5), Variant::from_integer(0));
  loaded.ReadProperties();
  document.set_user_mode(false);
  EXPECT_EQ(loaded.Init_Filter(), True) << "any value but 0 loads as True";
}

TEST(RuntimeErrorTable, NumbersCarryTheirDescriptions) {
  EXPECT_EQ(error_description(6), "Overflow");
  EXPECT_EQ(error_description(9), "Subscript out of range");
  EXPECT_EQ(error_description(11), "Division by zero");
  EXPECT_EQ(error_description(7), "Out of memory");
  try {
    raise_error(err::file_not_found, "libkestrum.so");
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 53);
    EXPECT_STREQ(e.what(), "File not found: libkestrum.so");
  }
}

}  // namespace
}  // namespace orvalisx
