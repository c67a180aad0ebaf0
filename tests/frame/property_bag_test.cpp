// PropertyBag: exact text round trips, escapes, and refusal of malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>

#include "orvalisx/container.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx {
namespace {

/// "prefix<i>", built by appending (GCC 12 warns falsely on key("k", i)).
std::string key(const char* prefix, int i) {
  std::string text = prefix;
  text += std::to_string(i);
  return text;
}

PropertyBag round_trip(const PropertyBag& bag) {
  std::stringstream text;
  bag.save(text);
  PropertyBag loaded;
  loaded.load(text);
  return loaded;
}

TEST(PropertyBag, EveryTypeRoundTripsExactly) {
  PropertyBag bag;
  const Variant zero = Variant::from_integer(0);
  const Double doubles[] = {0.1,     -0.0,      5e-324,   std::numeric_limits<Double>::max(),
                            1.0 / 3, -INFINITY, INFINITY, 123456789.125};
  for (std::size_t i = 0; i < std::size(doubles); ++i)
    bag.write(key("d", static_cast<int>(i)), Variant::from_double(doubles[i]), zero);
  bag.write("long", Variant::from_long(-2147483647 - 1), zero);
  bag.write("integer", Variant::from_integer(-32768), zero);
  bag.write("long max", Variant::from_long(2147483647), zero);
  bag.write("integer max", Variant::from_integer(32767), zero);
  bag.write("flag", Variant::from_boolean(True), zero);
  bag.write("empty", Variant(), zero);
  bag.write("text", Variant::from_string(u"tab\there\nline\\ \u00e9\u20ac \U0001F600 \x01"), zero);
  bag.write(std::string("odd\tname\n"), Variant::from_long(1), zero);
  bag.write("lone surrogate", Variant::from_string(std::u16string(1, char16_t(0xD800))), zero);

  PropertyBag loaded = round_trip(bag);
  ASSERT_EQ(loaded.size(), bag.size());
  for (std::size_t i = 0; i < std::size(doubles); ++i) {
    Double back = loaded.read(key("d", static_cast<int>(i)), zero).to_double();
    EXPECT_EQ(std::memcmp(&back, &doubles[i], sizeof back), 0) << doubles[i];
  }
  for (const char* name : {"long", "integer", "long max", "integer max", "flag", "empty", "text",
                           "odd\tname\n", "lone surrogate"})
    EXPECT_EQ(loaded.read(name, zero), bag.read(name, zero)) << name;
}

TEST(PropertyBag, RandomDoublesRoundTripBitForBitNanPayloadsIncluded) {
  std::mt19937_64 rng(7);
  PropertyBag bag;
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t bits = rng();
    if (i % 10 == 0) bits |= 0x7FF0000000000000u;  // NaNs (and the odd infinity) with random payloads
    Double value;
    std::memcpy(&value, &bits, sizeof value);
    bag.write(key("k", i), Variant::from_double(value), Variant());
  }
  PropertyBag loaded = round_trip(bag);
  for (int i = 0; i < 2000; ++i) {
    std::string name = key("k", i);
    Double a = bag.read(name, Variant()).to_double(), b = loaded.read(name, Variant()).to_double();
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << name;
  }
}

TEST(PropertyBag, MissingKeyGivesTheDefault) {
  PropertyBag bag;
  EXPECT_EQ(bag.read("numpoints", Variant::from_integer(0)), Variant::from_integer(0));
  EXPECT_FALSE(bag.contains("numpoints"));
}

// What load would refuse is refused at write: an empty name.
TEST(PropertyBag, AnEmptyNameIsRefusedAndNothingStored) {
  PropertyBag bag;
  bag.write("keep", Variant::from_double(1.5), Variant());
  try {
    bag.write("", Variant::from_long(1), Variant());
    ADD_FAILURE() << "an empty name was stored";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::invalid_call);
    EXPECT_NE(std::string(e.what()).find("a property name is empty"), std::string::npos) << e.what();
  }
  EXPECT_EQ(bag.size(), 1u);
  EXPECT_EQ(round_trip(bag).read("keep", Variant()).to_double(), 1.5);
}

/// A stream buffer that takes capacity bytes and refuses the rest, as a full disk does.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t capacity) : left_(capacity) {}
  std::string taken;

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof()) || left_ == 0) return traits_type::eof();
    --left_;
    taken.push_back(traits_type::to_char_type(ch));
    return ch;
  }

 private:
  std::size_t left_;
};

// A stream that refuses part of the text is an error (75), not a success.
TEST(PropertyBag, ASaveToAStreamThatFailsIsAnError) {
  PropertyBag bag;
  bag.write("a", Variant::from_long(1), Variant());
  bag.write("b", Variant::from_string(u"two"), Variant());
  for (std::size_t capacity : {std::size_t{0}, std::size_t{5}, std::size_t{20}}) {
    FullAfter full(capacity);
    std::ostream out(&full);
    try {
      bag.save(out);
      ADD_FAILURE() << "a save into " << capacity << " bytes succeeded";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::path_file_access);
      EXPECT_NE(std::string(e.what()).find("the stream could not be written"), std::string::npos) << e.what();
    }
  }
  FullAfter room(64);
  std::ostream out(&room);
  bag.save(out);
  EXPECT_EQ(room.taken, "a\tLong\t1\nb\tString\ttwo\n");
}

TEST(PropertyBag, MalformedFilesNameTheLineAndLoadNothing) {
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"a\tLong\t1\nb Long 2\n", "line 2"},
      {"a\tLong\t99999999999\n", "line 1: not a Long"},
      {"a\tInteger\t40000\n", "line 1: not an Integer"},
      {"a\tLong\t2147483648\n", "line 1: not a Long"},
      {"a\tLong\t-2147483649\n", "line 1: not a Long"},
      {"a\tInteger\t32768\n", "line 1: not an Integer"},
      {"a\tInteger\t-32769\n", "line 1: not an Integer"},
      {"# comment\n\na\tDouble\t1.5x\n", "line 3: not a Double"},
      {"a\tBoolean\tyes\n", "line 1: a Boolean is True or False"},
      {"a\tDouble\tnan:7ff0000000000000\n", "line 1: not a Double"},
      {"a\tDouble\tnan:12\n", "line 1: not a Double"},
      {"a\tFloat\t1\n", "line 1: unknown type 'Float'"},
      {"a\tString\tbad \\q escape\n", "line 1: bad escape"},
      {"a\tString\t\xff\xfe\n", "line 1: bad escape or UTF-8"},
      {"a\tLong\t1\na\tLong\t2\n", "line 2: property 'a' appears twice"},
      {"\tLong\t1\n", "line 1: bad property name"},
  };
  for (const auto& row : rows) {
    PropertyBag bag;
    bag.write("kept", Variant::from_long(7), Variant());
    std::istringstream in(row.text);
    try {
      bag.load(in);
      ADD_FAILURE() << "accepted: " << row.text;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::invalid_file_format);
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(bag.size(), 1u);
    EXPECT_EQ(bag.read("kept", Variant()).to_long(), 7);
  }
}

}  // namespace
}  // namespace orvalisx
