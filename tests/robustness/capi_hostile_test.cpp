// The C interface under hostile arguments: error numbers instead of exceptions, and no write outside the caller's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "orvalisx.h"
#include "robustness/guarded.hpp"

namespace {

using robustness::Guarded;

// NULL handles, arrays and written arguments are error 5 before anything is touched.
TEST(CapiHostile, NullArgumentsAreErrorFive) {
  ox_sortx* sort = nullptr;
  ASSERT_EQ(ox_sortx_create(ox_thread_container(), &sort), 0);
  Guarded<double> data(4, 1.0);
  int16_t result = 7;
  EXPECT_EQ(ox_sortx_VectorSort_Double(nullptr, &data.first(), 4, &result), OX_ERR_INVALID_CALL);
  EXPECT_EQ(ox_sortx_VectorSort_Double(sort, nullptr, 4, &result), OX_ERR_INVALID_CALL);
  EXPECT_EQ(result, 7);
  EXPECT_NE(std::string(ox_last_error_description()), "");
  ox_fftx* fft = nullptr;
  ASSERT_EQ(ox_fftx_create(ox_thread_container(), &fft), 0);
  EXPECT_EQ(ox_fftx_CFFT(fft, &data.first(), nullptr, 2, nullptr), OX_ERR_INVALID_CALL);
  EXPECT_EQ(ox_fftx_FFT(fft, nullptr, 2, nullptr), OX_ERR_INVALID_CALL);
  EXPECT_EQ(ox_container_load_buffer(nullptr, "a\tLong\t1\n", 9), OX_ERR_INVALID_CALL);
  EXPECT_TRUE(data.guards_intact());
  ox_fftx_destroy(fft);
  ox_sortx_destroy(sort);
}

// Hostile counts come back as the member's error numbers, with the arrays unchanged.
TEST(CapiHostile, CountsPastThirtyTwoBits) {
  ox_fftx* fft = nullptr;
  ASSERT_EQ(ox_fftx_create(ox_thread_container(), &fft), 0);
  Guarded<double> data(8, 1.0), im(4, 1.0);
  const auto before = data.bytes();
  int32_t status = 99;
  EXPECT_EQ(ox_fftx_FFT(fft, &data.first(), 1 << 30, &status), OX_ERR_OVERFLOW);
  EXPECT_EQ(ox_fftx_CFFT(fft, &data.first(), &im.first(), std::numeric_limits<int32_t>::max(), &status),
            OX_ERR_OVERFLOW);
  EXPECT_EQ(ox_fftx_ICFFT(fft, &data.first(), &im.first(), -1, &status), OX_ERR_SUBSCRIPT);
  EXPECT_EQ(status, 99);
  EXPECT_EQ(data.bytes(), before);
  EXPECT_TRUE(data.guards_intact());
  EXPECT_TRUE(im.guards_intact());
  ox_fftx_destroy(fft);

  ox_sortx* sort = nullptr;
  ASSERT_EQ(ox_sortx_create(ox_thread_container(), &sort), 0);
  int32_t sorted = 0;
  EXPECT_EQ(ox_sortx_ColumnSort_Double(sort, &data.first(), 65536, 65536, 0, &sorted), 0);
  EXPECT_EQ(sorted, -1);
  int16_t vector_result = 0;
  EXPECT_EQ(ox_sortx_VectorSort_Single(sort, reinterpret_cast<float*>(&data.first()), -1, &vector_result),
            OX_ERR_SUBSCRIPT);
  EXPECT_EQ(data.bytes(), before);
  EXPECT_TRUE(data.guards_intact());
  ox_sortx_destroy(sort);

  ox_kalmanftx* kalman = nullptr;
  ASSERT_EQ(ox_kalmanftx_create(ox_thread_container(), &kalman), 0);
  Guarded<double> m(4, 1.0);
  EXPECT_EQ(ox_kalmanftx_Kalman(kalman, &m.first(), &m.first(), &m.first(), &m.first(), &m.first(), &m.first(),
                                &m.first(), (1 << 28) + 1, 1, &status),
            OX_ERR_OUT_OF_MEMORY);
  EXPECT_TRUE(m.guards_intact());
  ox_kalmanftx_destroy(kalman);
}

// FitData refuses more than 100 coefficients before it reads a start value,
// up to numco = 2^31-1 with a 2-element co; the thread's fitted model stays.
TEST(CapiHostile, FitDataRefusesTooManyCoefficientsBeforeReadingAny) {
  ox_leastsqx* fit = nullptr;
  ASSERT_EQ(ox_leastsqx_create(ox_thread_container(), &fit), 0);
  Guarded<double> x{0.0, 1.0, 2.0}, y{1.0, 3.0, 5.0}, sig(3, 1.0), co(2, 0.0), sd(2, 0.0);
  double chi = -1.0;
  int32_t status = 99;
  ASSERT_EQ(ox_leastsqx_FitData(fit, 3, 2, &x.first(), &y.first(), &sig.first(), nullptr, nullptr, &co.first(),
                                &sd.first(), &chi, &status),
            0);
  ASSERT_EQ(status, 0);
  const auto fitted = co.bytes(), deviations = sd.bytes();
  for (int32_t numco : {101, 4096, robustness::kLongMax}) {
    SCOPED_TRACE(numco);
    chi = -7.0;
    status = 99;
    EXPECT_EQ(ox_leastsqx_FitData(fit, 3, numco, &x.first(), &y.first(), &sig.first(), nullptr, nullptr,
                                  &co.first(), &sd.first(), &chi, &status),
              0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(chi, -7.0);
    EXPECT_EQ(co.bytes(), fitted);
    EXPECT_EQ(sd.bytes(), deviations);
    int32_t count = 0;
    double slope = 0.0;
    EXPECT_EQ(ox_leastsqx_get_numcoeff(fit, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ox_leastsqx_getcoefficients(fit, 1, &slope), 0);
    EXPECT_DOUBLE_EQ(slope, 2.0);
  }
  EXPECT_EQ(ox_leastsqx_FitData(fit, -1, robustness::kLongMax, &x.first(), &y.first(), &sig.first(), nullptr,
                                nullptr, &co.first(), &sd.first(), &chi, &status),
            OX_ERR_SUBSCRIPT)
      << "a negative count is still refused first";
  EXPECT_TRUE(co.guards_intact());
  EXPECT_TRUE(sd.guards_intact());
  ox_leastsqx_destroy(fit);
}

// encrypt never writes past capacity: a buffer too small is 9 with the text unchanged.
TEST(CapiHostile, EncryptRespectsCapacity) {
  ox_encryptx* cipher = nullptr;
  ASSERT_EQ(ox_encryptx_create(ox_thread_container(), &cipher), 0);
  const char plain[] = "hello";
  // Eight characters and a NUL need 9 bytes at least; OX_ENCRYPT_CAPACITY always suffices.
  for (std::size_t capacity : {std::size_t{6}, std::size_t{8}, OX_ENCRYPT_CAPACITY(3, 5), std::size_t{64}}) {
    SCOPED_TRACE(capacity);
    Guarded<char> text(capacity, '\0');
    std::memcpy(&text.first(), plain, sizeof plain);
    const auto before = text.bytes();
    int16_t done = 5;
    const int32_t error = ox_encryptx_encrypt(cipher, "key", &text.first(), capacity, OX_TRUE, &done);
    if (capacity < 9) {
      EXPECT_EQ(error, OX_ERR_SUBSCRIPT);
      EXPECT_EQ(text.bytes(), before);
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(done, OX_TRUE);
    }
    EXPECT_TRUE(text.guards_intact());
  }
  ox_encryptx_destroy(cipher);
}

// Room for the enciphered bytes but not their NUL is too small: 9 with the
// buffer and the result untouched; one byte more takes the whole text. The
// texts give enciphered characters of one, two and three UTF-8 bytes.
TEST(CapiHostile, EncryptCapacityOfTheEncipheredBytesAloneIsOneShort) {
  ox_encryptx* cipher = nullptr;
  ASSERT_EQ(ox_encryptx_create(ox_thread_container(), &cipher), 0);
  for (const char* plain : {"hello", "a", "z\xC3\xA9\xE2\x82\xAC", "0123456789abcdef"}) {
    SCOPED_TRACE(plain);
    char enciphered[128] = {};
    std::strcpy(enciphered, plain);
    int16_t done = 5;
    ASSERT_EQ(ox_encryptx_encrypt(cipher, "key", enciphered, sizeof enciphered, OX_TRUE, &done), 0);
    ASSERT_EQ(done, OX_TRUE);
    const std::size_t length = std::strlen(enciphered);
    ASSERT_GT(length, std::strlen(plain));

    Guarded<char> exact(length, '\0');
    std::strcpy(&exact.first(), plain);
    const auto before = exact.bytes();
    done = 5;
    EXPECT_EQ(ox_encryptx_encrypt(cipher, "key", &exact.first(), length, OX_TRUE, &done), OX_ERR_SUBSCRIPT);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(exact.bytes(), before);
    EXPECT_TRUE(exact.guards_intact());

    Guarded<char> enough(length + 1, '\0');
    std::strcpy(&enough.first(), plain);
    EXPECT_EQ(ox_encryptx_encrypt(cipher, "key", &enough.first(), length + 1, OX_TRUE, &done), 0);
    EXPECT_EQ(done, OX_TRUE);
    EXPECT_STREQ(&enough.first(), enciphered);
    EXPECT_TRUE(enough.guards_intact());
  }
  ox_encryptx_destroy(cipher);
}

// encrypt reads nothing past capacity either: a text whose NUL lies beyond it
// is 9 with nothing written, even where the bytes past capacity would make a
// text that deciphers (to a shorter one that would fit).
TEST(CapiHostile, EncryptReadsNothingPastCapacity) {
  ox_encryptx* cipher = nullptr;
  ASSERT_EQ(ox_encryptx_create(ox_thread_container(), &cipher), 0);
  char buffer[64] = "hello";
  int16_t done = 5;
  ASSERT_EQ(ox_encryptx_encrypt(cipher, "key", buffer, sizeof buffer, OX_TRUE, &done), 0);
  const std::size_t length = std::strlen(buffer);
  char enciphered[sizeof buffer];
  std::memcpy(enciphered, buffer, sizeof buffer);

  done = 5;
  EXPECT_EQ(ox_encryptx_encrypt(cipher, "key", buffer, length, OX_FALSE, &done), OX_ERR_SUBSCRIPT);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(std::memcmp(buffer, enciphered, sizeof buffer), 0);
  EXPECT_EQ(ox_encryptx_encrypt(cipher, "key", buffer, length + 1, OX_FALSE, &done), 0);
  EXPECT_EQ(done, OX_TRUE);
  EXPECT_STREQ(buffer, "hello");

  // Exactly capacity bytes on the heap, no NUL among them: a sanitizer sees any read past them.
  for (std::size_t capacity : {length, std::size_t{1}, std::size_t{0}}) {
    SCOPED_TRACE(capacity);
    std::vector<char> exact(enciphered, enciphered + std::max<std::size_t>(capacity, 1));
    EXPECT_EQ(ox_encryptx_encrypt(cipher, "key", exact.data(), capacity, OX_FALSE, &done), OX_ERR_SUBSCRIPT);
    EXPECT_TRUE(std::equal(exact.begin(), exact.end(), enciphered));
  }
  ox_encryptx_destroy(cipher);
}

// save_buffer writes nothing into a buffer too small; load_buffer of malformed text is 321, the bag unchanged.
TEST(CapiHostile, PropertyTextBuffers) {
  ox_container* host = nullptr;
  ASSERT_EQ(ox_container_create_standalone(&host), 0);
  const std::string text = "kept\tLong\t7\n";
  ASSERT_EQ(ox_container_load_buffer(host, text.data(), text.size()), 0);
  const std::string bad = "kept\tLong\t99999999999\n";
  EXPECT_EQ(ox_container_load_buffer(host, bad.data(), bad.size()), OX_ERR_INVALID_FILE_FORMAT);
  std::size_t length = 0;
  Guarded<char> small(4, 'z');
  const auto before = small.bytes();
  EXPECT_EQ(ox_container_save_buffer(host, &small.first(), 4, &length), OX_ERR_SUBSCRIPT);
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(small.bytes(), before);
  EXPECT_TRUE(small.guards_intact());
  Guarded<char> exact(text.size() + 1, 'z');
  EXPECT_EQ(ox_container_save_buffer(host, &exact.first(), exact.size(), &length), 0);
  EXPECT_EQ(std::string(&exact.first()), text);
  EXPECT_TRUE(exact.guards_intact());
  ox_container_destroy(host);
}

}  // namespace
