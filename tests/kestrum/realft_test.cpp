// Kestrum's realft, realft_split and realft_split_threads called directly: statuses, accuracy on every call, alignment, threads.
#include <gtest/gtest.h>
#include <kestrum.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <thread>
#include <vector>

#include "testing/random_values.hpp"

namespace {

using Values = std::vector<double>;
using orvalisx::testing::random_values;

/// The discrete Fourier transform by its definition, in long double, direction
/// 2 forward exp(-2 pi i jk / n) and -2 inverse, unscaled.
Values reference_dft(const Values& data, int direction) {
  std::size_t n = data.size() / 2;
  const long double pi = std::acos(-1.0L);
  Values out(data.size());
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<long double> sum = 0;
    for (std::size_t j = 0; j < n; ++j) {
      long double angle = (direction == 2 ? -2 : 2) * pi * static_cast<long double>((j * k) % n) / n;
      sum += std::complex<long double>(data[2 * j], data[2 * j + 1]) *
             std::complex<long double>(std::cos(angle), std::sin(angle));
    }
    out[2 * k] = static_cast<double>(sum.real());
    out[2 * k + 1] = static_cast<double>(sum.imag());
  }
  return out;
}

double largest_difference(const double* got, const Values& want) {
  double worst = 0;
  for (std::size_t k = 0; k < want.size(); ++k) worst = std::max(worst, std::abs(got[k] - want[k]));
  return worst;
}

// Well past the call (the 16th) at which the measure policy replaces a plan.
constexpr int kCalls = 40;

struct StatusCase {
  int32_t count;
  int32_t direction;
  int32_t status;
};

TEST(Realft, Statuses) {
  for (StatusCase c : {StatusCase{-2, 2, KESTRUM_REALFT_NEGATIVE_COUNT},
                       StatusCase{-3, 0, KESTRUM_REALFT_NEGATIVE_COUNT},
                       StatusCase{3, 2, KESTRUM_REALFT_ODD_COUNT}, StatusCase{5, 7, KESTRUM_REALFT_ODD_COUNT},
                       StatusCase{4, 0, KESTRUM_REALFT_BAD_DIRECTION},
                       StatusCase{4, 1, KESTRUM_REALFT_BAD_DIRECTION},
                       StatusCase{4, -1, KESTRUM_REALFT_BAD_DIRECTION},
                       StatusCase{4, 3, KESTRUM_REALFT_BAD_DIRECTION}, StatusCase{0, 2, KESTRUM_OK},
                       StatusCase{0, -2, KESTRUM_OK}}) {
    Values data{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(realft(data.data(), c.count, c.direction), c.status) << c.count << " " << c.direction;
    EXPECT_EQ(data, (Values{1, 2, 3, 4, 5, 6}));
  }
  EXPECT_EQ(realft(nullptr, 0, 2), KESTRUM_OK);
}

// Every call transforms exactly the data it is given: planning never reads or
// writes the caller's array.
TEST(Realft, EveryCallMatchesTheDefinitionOnBothAlignments) {
  for (int32_t n : {1, 2, 97, 771}) {
    for (int direction : {2, -2}) {
      Values input = random_values(2 * n, n);
      Values want = reference_dft(input, direction);
      double tol = 1e-14 * std::sqrt(double(n)) * (1 + std::log2(double(n)));
      for (std::size_t shift : {0, 1}) {  // 16-byte aligned, then off by one double
        Values buffer(2 * n + 1);
        double* data = buffer.data() + shift;
        for (int call = 0; call < kCalls; ++call) {
          std::copy(input.begin(), input.end(), data);
          ASSERT_EQ(realft(data, 2 * n, direction), KESTRUM_OK);
          ASSERT_LE(largest_difference(data, want), tol)
              << "n=" << n << " direction " << direction << " shift " << shift << " call " << call;
        }
      }
    }
  }
}

// FFTW's alignment of a double array is its address modulo 16: 0 or 8 (FFTW
// itself faults on doubles at other byte offsets). A thread keeps its last plan
// of a length and direction whatever the alignment, so calls that alternate
// between the two alignments must each find the plan of their own: one made
// for aligned data and run on data 8 bytes off faults or transforms wrongly.
TEST(Realft, CallsAlternatingBetweenAlignmentsEachRunTheirOwnPlan) {
  for (int32_t n : {16, 64, 1000}) {
    for (int direction : {2, -2}) {
      Values input = random_values(2 * n, 7 + n);
      Values want = reference_dft(input, direction);
      double tol = 1e-14 * std::sqrt(double(n)) * (1 + std::log2(double(n)));
      constexpr std::align_val_t kAligned{64};
      auto* buffer = static_cast<double*>(::operator new[](sizeof(double) * (2 * n + 1), kAligned));
      for (std::size_t shift : {0, 1, 0, 1, 1, 0}) {
        double* data = buffer + shift;
        std::copy(input.begin(), input.end(), data);
        ASSERT_EQ(realft(data, 2 * n, direction), KESTRUM_OK);
        EXPECT_LE(largest_difference(data, want), tol) << "n=" << n << " direction " << direction << " shift " << shift;
      }
      ::operator delete[](buffer, kAligned);
    }
  }
}

TEST(RealftSplit, StatusesLeaveBothArraysUnchanged) {
  struct Case {
    std::size_t real_at, imaginary_at;  // offsets into one buffer
    int32_t points, direction, status;
  };
  for (Case c : {Case{0, 4, -1, 2, KESTRUM_REALFT_NEGATIVE_COUNT}, Case{0, 4, 2, 0, KESTRUM_REALFT_BAD_DIRECTION},
                 Case{0, 4, 2, 1, KESTRUM_REALFT_BAD_DIRECTION}, Case{0, 4, 0, 2, KESTRUM_OK},
                 Case{0, 1, 2, 2, KESTRUM_REALFT_OVERLAPPING}, Case{1, 0, 2, -2, KESTRUM_REALFT_OVERLAPPING},
                 Case{3, 0, 4, 2, KESTRUM_REALFT_OVERLAPPING}, Case{0, 3, 4, -2, KESTRUM_REALFT_OVERLAPPING},
                 Case{2, 2, 1, 2, KESTRUM_REALFT_OVERLAPPING}}) {
    Values buffer{1, 2, 3, 4, 5, 6, 7, 8}, before = buffer;
    EXPECT_EQ(realft_split(buffer.data() + c.real_at, buffer.data() + c.imaginary_at, c.points, c.direction), c.status)
        << c.real_at << " " << c.imaginary_at << " " << c.points << " " << c.direction;
    EXPECT_EQ(buffer, before);
  }
}

// Adjacent arrays (the imaginary parts right after the real ones, or before
// them) are not overlapping: both orders transform as realft does.
TEST(RealftSplit, AdjacentArraysInEitherOrderGiveRealftsTransform) {
  for (int32_t n : {1, 5, 64}) {
    for (int direction : {2, -2}) {
      for (bool imaginary_first : {false, true}) {
        Values interleaved = random_values(2 * n, 90 + n), buffer(2 * n);
        double* real = buffer.data() + (imaginary_first ? n : 0);
        double* imaginary = buffer.data() + (imaginary_first ? 0 : n);
        for (int32_t i = 0; i < n; ++i) real[i] = interleaved[2 * i], imaginary[i] = interleaved[2 * i + 1];
        Values want = reference_dft(interleaved, direction);
        ASSERT_EQ(realft_split(real, imaginary, n, direction), KESTRUM_OK);
        for (int32_t i = 0; i < n; ++i) {
          EXPECT_NEAR(real[i], want[2 * i], 1e-13) << n << " " << direction << " " << imaginary_first;
          EXPECT_NEAR(imaginary[i], want[2 * i + 1], 1e-13) << n << " " << direction << " " << imaginary_first;
        }
      }
    }
  }
}

TEST(RealftSplitThreads, StatusesLeaveBothArraysUnchanged) {
  struct Case {
    std::size_t real_at, imaginary_at;  // offsets into one buffer
    int32_t points, direction, threads, status;
  };
  for (Case c : {Case{0, 4, 2, 2, 0, KESTRUM_REALFT_BAD_THREADS}, Case{0, 4, 2, -2, -3, KESTRUM_REALFT_BAD_THREADS},
                 Case{0, 4, -1, 2, 0, KESTRUM_REALFT_BAD_THREADS}, Case{0, 4, -1, 2, 3, KESTRUM_REALFT_NEGATIVE_COUNT},
                 Case{0, 4, 2, 0, 3, KESTRUM_REALFT_BAD_DIRECTION}, Case{0, 4, 2, 1, 3, KESTRUM_REALFT_BAD_DIRECTION},
                 Case{0, 4, 0, 2, 3, KESTRUM_OK}, Case{0, 1, 2, 2, 3, KESTRUM_REALFT_OVERLAPPING},
                 Case{3, 0, 4, -2, 3, KESTRUM_REALFT_OVERLAPPING}, Case{2, 2, 1, 2, 2, KESTRUM_REALFT_OVERLAPPING},
                 Case{0, 3, 4, 2, 1, KESTRUM_REALFT_OVERLAPPING}}) {
    Values buffer{1, 2, 3, 4, 5, 6, 7, 8}, before = buffer;
    EXPECT_EQ(realft_split_threads(buffer.data() + c.real_at, buffer.data() + c.imaginary_at, c.points, c.direction,
                                   c.threads),
              c.status)
        << c.real_at << " " << c.imaginary_at << " " << c.points << " " << c.direction << " " << c.threads;
    EXPECT_EQ(buffer, before);
  }
}

// The threaded transform of two arrays matches the definition for every
// pair of arrays it is given, forward and inverse, whatever the alignments
// of the two arrays and the distance between them, call after call.
TEST(RealftSplitThreads, EveryCallMatchesTheDefinitionOnEveryAlignment) {
  for (int32_t n : {1, 2, 97, 1024}) {
    for (int direction : {2, -2}) {
      Values interleaved = random_values(2 * n, 300 + n);
      Values want = reference_dft(interleaved, direction);
      double tol = 1e-14 * std::sqrt(double(n)) * (1 + std::log2(double(n)));
      for (int32_t threads : {2, 3}) {
        for (std::size_t real_shift : {0, 1}) {
          for (std::size_t imaginary_shift : {0, 1}) {
            Values buffer(2 * n + 4);
            double* real = buffer.data() + real_shift;
            double* imaginary = buffer.data() + n + 2 + imaginary_shift;
            for (int call = 0; call < 3; ++call) {
              for (int32_t i = 0; i < n; ++i) real[i] = interleaved[2 * i], imaginary[i] = interleaved[2 * i + 1];
              ASSERT_EQ(realft_split_threads(real, imaginary, n, direction, threads), KESTRUM_OK);
              Values got(2 * n);
              for (int32_t i = 0; i < n; ++i) got[2 * i] = real[i], got[2 * i + 1] = imaginary[i];
              ASSERT_LE(largest_difference(got.data(), want), tol)
                  << "n=" << n << " direction " << direction << " threads " << threads << " shifts " << real_shift
                  << imaginary_shift << " call " << call;
            }
          }
        }
      }
    }
  }
}

// One working array is kept between calls: lengths that grow by less than
// twice each time must each get an array that holds them (the address
// sanitizer build sees any store beyond it).
TEST(RealftSplitThreads, GrowingLengthsEachMatchTheDefinition) {
  for (int32_t n : {64, 100, 127, 250, 251, 64}) {
    Values interleaved = random_values(2 * n, 500 + n), real(n), imaginary(n);
    for (int32_t i = 0; i < n; ++i) real[i] = interleaved[2 * i], imaginary[i] = interleaved[2 * i + 1];
    Values want = reference_dft(interleaved, 2);
    ASSERT_EQ(realft_split_threads(real.data(), imaginary.data(), n, 2, 3), KESTRUM_OK);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_NEAR(real[i], want[2 * i], 1e-13) << "n=" << n << " point " << i;
      ASSERT_NEAR(imaginary[i], want[2 * i + 1], 1e-13) << "n=" << n << " point " << i;
    }
  }
}

TEST(Realft, ForwardThenInverseGivesTheCountTimesTheInput) {
  for (int32_t n : {3, 1 << 12, 65521}) {
    Values input = random_values(2 * n, 11), data = input;
    ASSERT_EQ(realft(data.data(), 2 * n, 2), KESTRUM_OK);
    ASSERT_EQ(realft(data.data(), 2 * n, -2), KESTRUM_OK);
    for (std::size_t k = 0; k < data.size(); ++k) ASSERT_NEAR(data[k], n * input[k], 1e-13 * n) << n;
  }
}

// Threads plan and measure new lengths while others execute the same ones.
TEST(Realft, ConcurrentCallersGetCorrectTransforms) {
  const std::vector<int32_t> lengths{60, 61, 500, 1155};
  std::vector<Values> inputs, wants;
  for (int32_t n : lengths) {
    inputs.push_back(random_values(2 * n, 100 + n));
    wants.push_back(reference_dft(inputs.back(), 2));
  }
  constexpr int kThreads = 8;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int call = 0; call < kCalls; ++call) {
        std::size_t which = (call + t) % lengths.size();
        Values data = inputs[which];
        double tol = 1e-14 * std::sqrt(double(lengths[which])) * 12;
        if (realft(data.data(), 2 * lengths[which], 2) != KESTRUM_OK ||
            largest_difference(data.data(), wants[which]) > tol)
          ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
