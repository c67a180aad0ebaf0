// The repeatable generator: its fixed sequence and its reset and randomize operations.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "cipher/known_answers.inc"
#include "cipher/text_cipher.hpp"
#include "frame/repeatable_random.hpp"

namespace orvalisx::detail {
namespace {

std::vector<Double> draw(RepeatableRandom& random, int count) {
  std::vector<Double> values;
  for (int i = 0; i < count; ++i) values.push_back(random.next());
  return values;
}

TEST(RepeatableRandom, RawOutputIsSplitMix64) {
  // The published SplitMix64 outputs for the state 1234567.
  RepeatableRandom random(1234567);
  const std::array<std::uint64_t, 5> expected = {6457827717110365317u, 3203168211198807973u,
                                                 9817491932198370423u, 4593380528125082431u,
                                                 16408922859458223821u};
  for (std::uint64_t value : expected) EXPECT_EQ(random.next_bits(), value);
}

TEST(RepeatableRandom, ValueIsTheTop53BitsOfTheOutput) {
  RepeatableRandom random(1234567);
  EXPECT_EQ(random.next(), static_cast<Double>(6457827717110365317u >> 11) * 0x1p-53);
}

TEST(RepeatableRandom, SequenceAfterResetAndRandomizeIsFixed) {
  // Cipher texts depend on these values: they must never change.
  RepeatableRandom random;
  random.reset(-163);
  random.randomize(163);
  for (Double value : kSequenceAfterAb) EXPECT_EQ(random.next(), value);
}

TEST(RepeatableRandom, ResetWithANegativeNumberDependsOnThatNumberAlone) {
  RepeatableRandom fresh;
  RepeatableRandom used(987654321);
  draw(used, 17);
  EXPECT_EQ(fresh.reset(-42), used.reset(-42));
  EXPECT_EQ(draw(fresh, 10), draw(used, 10));

  RepeatableRandom other;
  other.reset(-43);
  fresh.reset(-42);
  EXPECT_NE(draw(fresh, 10), draw(other, 10));
}

TEST(RepeatableRandom, ResetWithZeroOrMoreRestartsNothing) {
  for (Long x : {0, 1, 12345}) {
    RepeatableRandom reset_one(55);
    RepeatableRandom plain(55);
    draw(reset_one, 3);
    draw(plain, 3);
    EXPECT_EQ(reset_one.reset(x), plain.next()) << x;
    EXPECT_EQ(draw(reset_one, 5), draw(plain, 5)) << x;
  }
}

TEST(RepeatableRandom, RandomizeMixesTheNumberTheSameWayEachTime) {
  RepeatableRandom a(77), b(77), c(77);
  a.randomize(500);
  b.randomize(500);
  c.randomize(501);
  std::vector<Double> from_a = draw(a, 8);
  EXPECT_EQ(from_a, draw(b, 8));
  EXPECT_NE(from_a, draw(c, 8));

  // The same number changes different states differently.
  RepeatableRandom d(78);
  d.randomize(500);
  EXPECT_NE(from_a, draw(d, 8));
}

TEST(RepeatableRandom, ValuesFillTheUnitIntervalEvenly) {
  // Every shift 0..200 occurs with about its share (the two end shifts have
  // half a share each), and every value lies in [0, 1).
  RepeatableRandom random;
  random.reset(-1);
  random.randomize(1);
  constexpr int kDraws = 400000;
  std::array<int, 201> counts{};
  for (int i = 0; i < kDraws; ++i) {
    Double v = random.next();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    ++counts[cipher::shift_of(v)];
  }
  const double share = kDraws / 200.0;
  for (int s = 1; s < 200; ++s) {
    EXPECT_GT(counts[s], 0.9 * share) << s;
    EXPECT_LT(counts[s], 1.1 * share) << s;
  }
  EXPECT_GT(counts[0], 0.4 * share);
  EXPECT_GT(counts[200], 0.4 * share);
}

}  // namespace
}  // namespace orvalisx::detail
