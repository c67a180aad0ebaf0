// EncryptX: round trips, the key check, the decided mends, refusals and known answers.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cipher/code_page.hpp"
#include "cipher/known_answers.inc"
#include "orvalisx/encryptx.hpp"

namespace orvalisx {
namespace {

using detail::cipher::char_of;
using detail::cipher::code_of;

std::string from_hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

/// A text of length characters drawn from all 256 codes of the page.
String random_page_text(std::mt19937& rng, std::size_t length) {
  std::uniform_int_distribution<int> code(0, 255);
  String text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(char_of(static_cast<std::uint8_t>(code(rng))));
  return text;
}

bool all_in_page(const String& text) {
  for (char16_t ch : text)
    if (code_of(ch) < 0) return false;
  return true;
}

class EncryptXTest : public ::testing::Test {
 protected:
  /// Enciphers text with key and returns the cipher text; fails the test when refused.
  String encipher(const String& key, String text) {
    EXPECT_EQ(cipher.encrypt(key, text, True), True);
    return text;
  }

  EncryptX cipher;
  std::mt19937 rng{20240611};
};

TEST_F(EncryptXTest, KnownAnswers) {
  for (const KnownAnswer& row : kKnownAnswers) {
    const std::string key = from_hex(row.key);
    const std::string text = from_hex(row.text);
    std::string data = text;
    ASSERT_EQ(cipher.encrypt(key, data, True), True) << row.key;
    EXPECT_EQ(data, from_hex(row.cipher)) << row.key;
    ASSERT_EQ(cipher.encrypt(key, data, False), True) << row.key;
    EXPECT_EQ(data, text) << row.key;
  }
}

TEST_F(EncryptXTest, RoundTripsRandomTextsOverAll256Codes) {
  std::uniform_int_distribution<std::size_t> text_length(0, 300), key_length(0, 20);
  for (int trial = 0; trial < 300; ++trial) {
    const String key = random_page_text(rng, key_length(rng));
    const String text = random_page_text(rng, text_length(rng));
    String data = encipher(key, text);
    ASSERT_EQ(data.size(), key.size() + text.size());
    ASSERT_TRUE(all_in_page(data));
    ASSERT_EQ(cipher.encrypt(key, data, False), True) << trial;
    ASSERT_EQ(data, text) << trial;
  }
}

TEST_F(EncryptXTest, Codes0And255SurviveAndStayDistinct) {
  // Wrapping by 256 keeps every code; a 255 wrap would turn 255 into 0.
  const String key = u"wrap";
  const String edges = String(40, u'\u00FF') + String(40, u'\0');
  String data = encipher(key, edges);
  ASSERT_EQ(cipher.encrypt(key, data, False), True);
  EXPECT_EQ(data, edges);
  EXPECT_NE(encipher(key, String(1, u'\0')), encipher(key, String(1, u'\u00FF')));
}

TEST_F(EncryptXTest, WrongKeyIsRefusedAndTextKept) {
  struct Case {
    String enciphering, deciphering;
  };
  const Case cases[] = {
      {u"secret", u"secreu"},  // one letter off
      {u"secret", u"se"},      // a prefix of the key
      {u"secret", u"secrets"},
      {u"Ab", u"Ba"},          // same code sum, so the same shifts, other letters
      {u"AB", u"ab"},          // other case and another sum
      {u"", u"x"},
  };
  for (const Case& c : cases) {
    const String sealed = encipher(c.enciphering, u"attack at dawn");
    String data = sealed;
    EXPECT_EQ(cipher.encrypt(c.deciphering, data, False), False);
    EXPECT_EQ(data, sealed);
  }
}

TEST_F(EncryptXTest, CaseSwappedKeyWithTheSameSumDeciphers) {
  // Each pair has the same code sum, so the same shifts, and differs only in
  // letter case, which the key check disregards.
  struct Case {
    String enciphering, deciphering;
  };
  const Case cases[] = {
      {u"Ab", u"aB"},
      {u"\u00C9a", u"\u00E9A"},              // Éa / éA
      {u"\u0160\u0153", u"\u0161\u0152"},    // Šœ / šŒ
      {u"\u0178aaa", u"\u00FFAAA"},          // Ÿaaa / ÿAAA
  };
  for (const Case& c : cases) {
    String data = encipher(c.enciphering, u"the text");
    EXPECT_EQ(cipher.encrypt(c.deciphering, data, False), True);
    EXPECT_EQ(data, u"the text");
  }
}

TEST_F(EncryptXTest, TextShorterThanTheKeyIsRefused) {
  const String key = u"longer key";
  const String sealed = encipher(key, u"abc");
  for (std::size_t keep : {std::size_t{0}, std::size_t{3}, key.size() - 1}) {
    String data = sealed.substr(0, keep);
    const String before = data;
    EXPECT_EQ(cipher.encrypt(key, data, False), False) << keep;
    EXPECT_EQ(data, before);
  }
}

TEST_F(EncryptXTest, EmptyTextCarriesOnlyTheKey) {
  const String key = u"pass";
  String data = encipher(key, u"");
  EXPECT_EQ(data.size(), key.size());
  EXPECT_EQ(cipher.encrypt(key, data, False), True);
  EXPECT_EQ(data, u"");
}

TEST_F(EncryptXTest, AnyNonZeroForwardEnciphers) {
  const String expected = encipher(u"k3y", u"some text");
  for (Boolean forward : {Boolean{1}, Boolean{2}, Boolean{-2}, Boolean{32767}, Boolean{-32768}}) {
    String data = u"some text";
    EXPECT_EQ(cipher.encrypt(u"k3y", data, forward), True) << forward;
    EXPECT_EQ(data, expected) << forward;
  }
}

TEST_F(EncryptXTest, KeySumZeroRestartsFromAFixedState) {
  // The empty key, and a key of code-0 characters, check nothing but still
  // decipher what they enciphered, whatever calls came in between.
  for (const String& key : {String(), String(3, u'\0')}) {
    const String text = random_page_text(rng, 50);
    String data = encipher(key, text);
    const String first = data;
    encipher(u"something else", u"moves the generator");
    EXPECT_EQ(encipher(key, text), first);
    ASSERT_EQ(cipher.encrypt(key, data, False), True);
    EXPECT_EQ(data, text);
  }
}

TEST_F(EncryptXTest, CharacterOutsideTheCodePageIsRefused) {
  const String sealed = encipher(u"key", u"plain");
  struct Case {
    String key, text;
    Boolean forward;
  };
  const Case cases[] = {
      {u"key", u"caf\u0100", True},        // Ā has no code
      {u"key", u"\u0080", True},           // a C1 control whose code carries €
      {u"key", sealed + u"\u4E2D", False},
      {u"k\u03A9y", u"plain", True},
      {u"k\u03A9y", sealed, False},
      {u"key", String(1, char16_t{0xD83D}), True},
  };
  for (const Case& c : cases) {
    String data = c.text;
    EXPECT_EQ(cipher.encrypt(c.key, data, c.forward), False);
    EXPECT_EQ(data, c.text);
  }
}

TEST_F(EncryptXTest, KeySumBeyondTheLongRangeIsRefused) {
  // 8421504 * 255 + 127 is 2147483647, the largest Long; one more 255 overflows.
  String widest(8421504, u'\u00FF');
  widest.push_back(u'\u007F');
  String data = u"x";
  EXPECT_EQ(cipher.encrypt(widest, data, True), True);
  EXPECT_EQ(data.size(), widest.size() + 1);

  const String too_wide(8421505, u'\u00FF');
  data = u"x";
  EXPECT_EQ(cipher.encrypt(too_wide, data, True), False);
  EXPECT_EQ(data, u"x");
}

TEST_F(EncryptXTest, Utf8FormRefusesInvalidUtf8AndCharactersOutsideThePage) {
  struct Case {
    std::string key, text;
  };
  const Case cases[] = {
      {"key", "ab\xC3"},            // truncated sequence
      {"key", "\xC0\xAF"},          // overlong form
      {"k\xFF", "text"},
      {"key", "\xED\xA0\x80"},      // an encoded surrogate
      {"key", "\xF0\x9F\x98\x80"},  // valid, but not in the code page
  };
  for (const Case& c : cases) {
    std::string data = c.text;
    EXPECT_EQ(cipher.encrypt(c.key, data, True), False);
    EXPECT_EQ(data, c.text);
  }
  std::string data = "caf\xC3\xA9 \xE2\x82\xAC";  // café €
  ASSERT_EQ(cipher.encrypt(std::string("cl\xC3\xA9"), data, True), True);
  ASSERT_EQ(cipher.encrypt(std::string("CL\xC3\x89"), data, False), False);  // other sum
  ASSERT_EQ(cipher.encrypt(std::string("cl\xC3\xA9"), data, False), True);
  EXPECT_EQ(data, "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(EncryptXTest, RandomDecipherAttemptsNeverHarmTheText) {
  // Random keys against random texts, genuine cipher texts with one character
  // changed, and texts with characters outside the page: False leaves the
  // text as it was, True gives a page text L characters shorter.
  std::uniform_int_distribution<int> key_length(0, 6), text_length(0, 40), kind(0, 3);
  std::uniform_int_distribution<int> any_char(0, 0xFFFF);
  int accepted = 0, refused = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const String key = random_page_text(rng, key_length(rng));
    String text = random_page_text(rng, text_length(rng));
    switch (kind(rng)) {
      case 0: break;
      case 1: text = encipher(key, text); break;
      case 2:
        text = encipher(key, text);
        if (!text.empty()) text[rng() % text.size()] ^= 1;
        break;
      case 3:
        text.insert(text.begin() + rng() % (text.size() + 1), static_cast<char16_t>(any_char(rng)));
        break;
    }
    String data = text;
    Boolean result = cipher.encrypt(key, data, False);
    ASSERT_TRUE(result == True || result == False);
    if (result == False) {
      ++refused;
      ASSERT_EQ(data, text) << trial;
    } else {
      ++accepted;
      ASSERT_EQ(data.size(), text.size() - key.size()) << trial;
      ASSERT_TRUE(all_in_page(data)) << trial;
    }
  }
  EXPECT_GT(accepted, 500);
  EXPECT_GT(refused, 500);

  std::uniform_int_distribution<int> byte(0, 255);
  for (int trial = 0; trial < 2000; ++trial) {
    std::string key(static_cast<std::size_t>(key_length(rng)), ' ');
    std::string text(static_cast<std::size_t>(text_length(rng)), ' ');
    for (char& ch : key) ch = static_cast<char>(byte(rng));
    for (char& ch : text) ch = static_cast<char>(byte(rng));
    std::string data = text;
    if (cipher.encrypt(key, data, False) == False) {
      ASSERT_EQ(data, text) << trial;
    }
  }
}

TEST_F(EncryptXTest, ThreadsEachDrawFromTheirOwnGenerator) {
  // Cipher texts made on this thread come out the same on four threads at once.
  std::vector<String> keys, texts, sealed;
  for (int i = 0; i < 50; ++i) {
    keys.push_back(random_page_text(rng, 1 + i % 9));
    texts.push_back(random_page_text(rng, 200));
    sealed.push_back(encipher(keys.back(), texts.back()));
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      EncryptX own;
      for (int round = 0; round < 20; ++round)
        for (std::size_t i = 0; i < keys.size(); ++i) {
          String data = texts[i];
          if (own.encrypt(keys[i], data, True) != True || data != sealed[i]) ++mismatches[t];
          if (own.encrypt(keys[i], data, False) != True || data != texts[i]) ++mismatches[t];
        }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(EncryptXControl, IsCreatedByProgIdAndSavesNothing) {
  StandaloneContainer container;
  std::unique_ptr<Control> control = create_control("OrvalisX.EncryptX", container);
  auto* cipher = dynamic_cast<EncryptX*>(control.get());
  ASSERT_NE(cipher, nullptr);
  EXPECT_EQ(cipher->prog_id(), "OrvalisX.EncryptX");
  cipher->WriteProperties();
  cipher->ReadProperties();
  EXPECT_TRUE(container.changed_properties().empty());
  std::ostringstream saved;
  container.properties().save(saved);
  std::ostringstream empty;
  PropertyBag().save(empty);
  EXPECT_EQ(saved.str(), empty.str());
}

}  // namespace
}  // namespace orvalisx
