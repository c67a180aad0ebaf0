// The property-bag loader, EncryptX and the views under hostile text and offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "orvalisx/container.hpp"
#include "orvalisx/encryptx.hpp"
#include "orvalisx/views.hpp"
#include "robustness/guarded.hpp"
#include "support/error_number.hpp"

namespace {

using namespace orvalisx;
using orvalisx::testing::error_number;

// A malformed text is error 321 and the bag keeps what it held.
TEST(FrameHostile, PropertyBagRefusesMalformedText) {
  const std::vector<std::string> texts = {
      "name only\n",
      "a\tLong\n",
      "a\tLong\t2147483648\n",
      "a\tInteger\t-32769\n",
      "a\tLong\t12x\n",
      "a\tDouble\tnan(\n",
      "a\tDouble\t \n",
      "a\tBoolean\tyes\n",
      "a\tString\t\\q\n",
      "a\tString\t\\u12\n",
      "a\tString\t\xff\xfe\n",
      "a\tString\t\xed\xa0\x80\n",  // an encoded surrogate
      "a\tEmpty\tx\n",
      "a\tVariant\t1\n",
      "\tLong\t1\n",
      "a\\x4\tLong\t1\n",
      "a\tLong\t1\na\tLong\t2\n",
      std::string("a\tLong\t1\0\n", 10),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    PropertyBag bag;
    bag.write("kept", Variant::from_long(7), Variant());
    std::istringstream in(text);
    EXPECT_EQ(error_number([&] { bag.load(in); }), err::invalid_file_format);
    EXPECT_EQ(bag.read("kept", Variant()).to_long(), 7);
    EXPECT_FALSE(bag.contains("a"));
  }
}

// Text that loads: every value survives a save and a second load unchanged.
TEST(FrameHostile, PropertyBagRoundTripsEdgeValues) {
  PropertyBag bag;
  bag.write("d", Variant::from_double(-0.0), Variant());
  bag.write("inf", Variant::from_double(-std::numeric_limits<double>::infinity()), Variant());
  bag.write("s", Variant::from_string(u"\t\n\\\u0000\U0001F600\xD800"), Variant());
  bag.write("n\tame\n", Variant::from_long(-2147483647 - 1), Variant());
  std::stringstream text;
  bag.save(text);
  PropertyBag again;
  again.load(text);
  for (const char* name : {"d", "inf", "s", "n\tame\n"})
    EXPECT_EQ(again.read(name, Variant()).to_string(), bag.read(name, Variant()).to_string()) << name;
  EXPECT_TRUE(std::signbit(again.read("d", Variant()).to_double()));
}

struct CipherRow {
  const char* what;
  std::u16string password, text;
  Boolean forward;
};

// Every refusal is False with the text unchanged.
TEST(FrameHostile, EncryptRefusals) {
  const std::vector<CipherRow> rows = {
      {"key outside the code page", u"\u4E2D", u"text", True},
      {"text outside the code page", u"key", u"\u4E2D", True},
      {"lone surrogate", u"key", std::u16string(1, u'\xD800'), True},
      {"deciphering a text shorter than the key", u"longer key", u"ab", False},
      {"deciphering with the wrong key", u"key", u"abcdef", False},
      {"deciphering the empty text", u"key", u"", False},
  };
  for (const CipherRow& row : rows) {
    SCOPED_TRACE(row.what);
    EncryptX cipher;
    std::u16string text = row.text;
    EXPECT_EQ(cipher.encrypt(row.password, text, row.forward), False);
    EXPECT_EQ(text, row.text);
  }
  // The UTF-8 form: invalid UTF-8 in either string.
  EncryptX cipher;
  for (const std::string& bad : {std::string("\xC3"), std::string("\xED\xA0\x80"), std::string("\xF8\x88\x80\x80\x80")}) {
    std::string text = bad, key = "key";
    EXPECT_EQ(cipher.encrypt(key, text, True), False);
    EXPECT_EQ(text, bad);
    std::string plain = "plain";
    EXPECT_EQ(cipher.encrypt(bad, plain, True), False);
    EXPECT_EQ(plain, "plain");
  }
  // An empty key enciphers (and deciphers) with no key in front.
  std::u16string text = u"abc";
  EXPECT_EQ(cipher.encrypt(u"", text, True), True);
  EXPECT_EQ(text.size(), 3u);
  EXPECT_EQ(cipher.encrypt(u"", text, False), True);
  EXPECT_EQ(text, u"abc");
}

// Views: byte offsets and extents that leave 32 bits are the overflow error,
// and a failed access reads or writes nothing.
TEST(FrameHostile, ViewOffsetsPastThirtyTwoBits) {
  robustness::Guarded<Double> data(4, 1.0);
  cpointer_double view;
  view.setpointer(data.first());
  EXPECT_EQ(error_number([&] { view.ptr(1 << 28, 5.0); }), err::overflow);
  EXPECT_EQ(error_number([&] { (void)view.ptr(-(1 << 28) - 1); }), err::overflow);
  EXPECT_EQ(error_number([&] { (void)view.range(0, (1 << 28) + 1); }), err::overflow);
  EXPECT_EQ(error_number([&] { (void)view.range(robustness::kLongMax, 2); }), err::overflow);
  EXPECT_EQ(error_number([&] { view.setpointer_2d(data.first(), robustness::kLongMax, 1); }), err::overflow);
  EXPECT_EQ(error_number([&] { view.setpointer_2d(data.first(), 1, robustness::kLongMax); }), err::overflow);
  view.setpointer_2d(data.first(), 65535, 65535);
  EXPECT_EQ(error_number([&] { view.ptr2d(65535, 65535, 5.0); }), err::overflow);
  EXPECT_EQ(error_number([&] { view.ptr2d(0, 0, 5.0); }), 0);
  EXPECT_EQ(data[0], 5.0);
  EXPECT_TRUE(data.guards_intact());
}

}  // namespace
