// FFTX against numpy's FFT, its round trips, its window and its failures, on the real Kestrum.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "fft/numpy_fixture.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/fftx.hpp"
#include "orvalisx/views.hpp"
#include "testing/random_values.hpp"

namespace orvalisx {
namespace {

using Values = std::vector<Double>;
using testing::random_values;
constexpr double kEps = std::numeric_limits<double>::epsilon();

template <class F>
void expect_error(Long number, F&& body) {
  try {
    body();
    ADD_FAILURE() << "no error " << number;
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), number) << error.what();
  }
}

/// A few ulps of the transform's scale, growing with the depth of the transform.
double tolerance(int32_t n, double scale) { return 4 * kEps * (1 + std::log2(double(n))) * scale; }

void expect_near_all(const Values& got, const Values& want, double tol, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k)
    ASSERT_NEAR(got[k], want[k], tol) << what << " element " << k;
}

Values windowed_reference(const Values& data, Long n) {
  Values out = data;
  double h = (n - 1) * 0.5;
  for (Long i = 0; i < n; ++i) {
    double weight = 1 - std::pow((i - h) / h, 2);
    out[2 * i] = weight * data[2 * i];
    out[2 * i + 1] = weight * data[2 * i + 1];
  }
  return out;
}

class FftxTest : public ::testing::Test {
 protected:
  void SetUp() override { fft.InitNew(); }
  FFTX fft;
};

// Every case over more calls than the old switch to a measured plan (16th call) took.
constexpr int kRepeats = 40;

TEST_F(FftxTest, MatchesNumpyOnStoredCases) {
  for (const test::NumpyCase& c : test::read_numpy_cases()) {
    if (c.kind == "formula") continue;
    SCOPED_TRACE(c.kind + " n=" + std::to_string(c.n));
    const Values& input = c.row("input");
    double tol = tolerance(c.n, test::transform_scale(input));
    fft.Window_Welch(c.kind == "welch" ? True : False);
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      Values data = input;
      ASSERT_EQ(fft.FFT(data[0], c.n), 0);
      expect_near_all(data, c.row("forward"), tol, "FFT");
      if (c.kind != "full") continue;
      data = input;
      ASSERT_EQ(fft.IFFT(data[0], c.n), 0);
      expect_near_all(data, c.row("inverse"), tol, "IFFT");
    }
    Values real(c.n), imaginary(c.n);
    for (int32_t i = 0; i < c.n; ++i) real[i] = input[2 * i], imaginary[i] = input[2 * i + 1];
    ASSERT_EQ(fft.CFFT(real[0], imaginary[0], c.n), 0);
    for (int32_t i = 0; i < c.n; ++i) {
      EXPECT_NEAR(real[i], c.row("forward")[2 * i], tol) << "CFFT " << i;
      EXPECT_NEAR(imaginary[i], c.row("forward")[2 * i + 1], tol) << "CFFT " << i;
    }
    if (c.kind != "full") continue;
    for (int32_t i = 0; i < c.n; ++i) real[i] = input[2 * i], imaginary[i] = input[2 * i + 1];
    ASSERT_EQ(fft.ICFFT(real[0], imaginary[0], c.n), 0);
    for (int32_t i = 0; i < c.n; ++i) {
      EXPECT_NEAR(real[i], c.row("inverse")[2 * i] / c.n, tol / c.n) << "ICFFT " << i;
      EXPECT_NEAR(imaginary[i], c.row("inverse")[2 * i + 1] / c.n, tol / c.n) << "ICFFT " << i;
    }
  }
}

/// Doubles in memory aligned to 64 bytes, from the given offset in doubles on.
class Aligned {
 public:
  Aligned(const Values& values, std::size_t offset)
      : base_(static_cast<Double*>(::operator new[](sizeof(Double) * (values.size() + offset + 1), kAlignment))),
        data_(base_ + offset),
        size_(values.size()) {
    std::copy(values.begin(), values.end(), data_);
  }
  ~Aligned() { ::operator delete[](base_, kAlignment); }
  Aligned(const Aligned&) = delete;
  Aligned& operator=(const Aligned&) = delete;
  Double& first() { return *data_; }
  Values values() const { return Values(data_, data_ + size_); }

 private:
  static constexpr std::align_val_t kAlignment{64};
  Double* base_;
  Double* data_;
  std::size_t size_;
};

bool same_bits(const Values& a, const Values& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), sizeof(Double) * a.size()) == 0);
}

// CFFT and ICFFT give exactly the interleaved transform of aligned data
// (ICFFT divided by n), wherever the caller's two arrays lie, with and
// without the window.
TEST_F(FftxTest, SplitTransformsGiveTheBitsOfTheAlignedInterleavedOnes) {
  for (Long n : {1, 2, 7, 1000, 1024, 65521}) {
    Values interleaved = random_values(2 * static_cast<std::size_t>(n), static_cast<unsigned>(n));
    Values real(n), imaginary(n);
    for (Long i = 0; i < n; ++i) real[i] = interleaved[2 * i], imaginary[i] = interleaved[2 * i + 1];
    for (Boolean window : {False, True}) {
      if (window == True && n == 1) continue;  // the window of one point fails
      fft.Window_Welch(window);
      for (bool inverse : {false, true}) {
        if (inverse && window == True) continue;  // the inverse never windows
        Aligned reference(interleaved, 0);
        ASSERT_EQ(inverse ? fft.IFFT(reference.first(), n) : fft.FFT(reference.first(), n), 0);
        Values want = reference.values();
        for (std::size_t offset : {0, 1}) {
          SCOPED_TRACE("n=" + std::to_string(n) + " window " + std::to_string(window) + " inverse " +
                       std::to_string(inverse) + " offset " + std::to_string(offset));
          Aligned re(real, offset), im(imaginary, 1 - offset);
          ASSERT_EQ(inverse ? fft.ICFFT(re.first(), im.first(), n) : fft.CFFT(re.first(), im.first(), n), 0);
          Values got_real = re.values(), got_imaginary = im.values(), want_real(n), want_imaginary(n);
          for (Long i = 0; i < n; ++i) {
            want_real[i] = inverse ? want[2 * i] / n : want[2 * i];
            want_imaginary[i] = inverse ? want[2 * i + 1] / n : want[2 * i + 1];
          }
          EXPECT_TRUE(same_bits(got_real, want_real));
          EXPECT_TRUE(same_bits(got_imaginary, want_imaginary));
        }
      }
    }
  }
}

// The default policy never changes a length's plan: the first 100 calls of
// each transform give the same bits.
TEST_F(FftxTest, TheFirstHundredCallsGiveTheSameBits) {
  for (Long n : {384, 1000, 4097}) {  // lengths no other test uses, so their plans are new here
    Values interleaved = random_values(2 * static_cast<std::size_t>(n), 40 + static_cast<unsigned>(n));
    Values real(n), imaginary(n);
    for (Long i = 0; i < n; ++i) real[i] = interleaved[2 * i], imaginary[i] = interleaved[2 * i + 1];
    for (int member = 0; member < 4; ++member) {
      Values first_real, first_imaginary;
      for (int call = 0; call < 100; ++call) {
        Values data = interleaved, re = real, im = imaginary;
        Long status = member == 0 ? fft.FFT(data[0], n)
                      : member == 1 ? fft.IFFT(data[0], n)
                      : member == 2 ? fft.CFFT(re[0], im[0], n)
                                    : fft.ICFFT(re[0], im[0], n);
        ASSERT_EQ(status, 0);
        if (member < 2) re = data, im.clear();
        if (call == 0) first_real = re, first_imaginary = im;
        ASSERT_TRUE(same_bits(re, first_real) && same_bits(im, first_imaginary))
            << "n=" << n << " member " << member << " call " << call + 1;
      }
    }
  }
}

TEST_F(FftxTest, MatchesNumpyOnLongCasesBinsAndChecksums) {
  for (const test::NumpyCase& c : test::read_numpy_cases()) {
    if (c.kind != "formula") continue;
    SCOPED_TRACE("n=" + std::to_string(c.n));
    const Values input = test::formula_input(c.n);
    double tol = tolerance(c.n, test::transform_scale(input));
    const Values& bins = c.row("bins");
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      for (bool inverse : {false, true}) {
        Values data = input;
        ASSERT_EQ(inverse ? fft.IFFT(data[0], c.n) : fft.FFT(data[0], c.n), 0);
        const Values& want = c.row(inverse ? "inverse" : "forward");
        for (std::size_t b = 0; b < bins.size(); ++b) {
          auto k = static_cast<std::size_t>(bins[b]);
          ASSERT_NEAR(data[2 * k], want[2 * b], tol) << "bin " << k << " inverse " << inverse;
          ASSERT_NEAR(data[2 * k + 1], want[2 * b + 1], tol) << "bin " << k << " inverse " << inverse;
        }
        if (inverse) continue;
        // Weighted sums over every bin: the ones not stored are held to numpy too.
        double sums[4] = {0, 0, 0, 0};
        for (int64_t k = 0; k < c.n; ++k) {
          double w1 = 1 + (37 * k) % 11, w2 = 1 + (53 * k) % 7;
          sums[0] += w1 * data[2 * k], sums[1] += w1 * data[2 * k + 1];
          sums[2] += w2 * data[2 * k], sums[3] += w2 * data[2 * k + 1];
        }
        double sum_tol = 11 * std::sqrt(double(c.n)) * tol;
        for (int s = 0; s < 4; ++s) ASSERT_NEAR(sums[s], c.row("checksum")[s], sum_tol) << "checksum " << s;
      }
    }
  }
}

TEST_F(FftxTest, CfftThenIcfftRestoresTheInput) {
  for (Long n : {1, 2, 3, 5, 1000, 1024, 65521, 100000}) {
    Values real = random_values(n, 1), imaginary = random_values(n, 2);
    Values real_out = real, imaginary_out = imaginary;
    ASSERT_EQ(fft.CFFT(real_out[0], imaginary_out[0], n), 0);
    ASSERT_EQ(fft.ICFFT(real_out[0], imaginary_out[0], n), 0);
    double largest = 0, worst = 0;
    for (Long i = 0; i < n; ++i) {
      largest = std::max({largest, std::abs(real[i]), std::abs(imaginary[i])});
      worst = std::max({worst, std::abs(real_out[i] - real[i]), std::abs(imaginary_out[i] - imaginary[i])});
    }
    EXPECT_LE(worst, 1e-13 * largest) << "n=" << n;
  }
}

TEST_F(FftxTest, WindowedCfftThenIcfftGivesTheWindowedInput) {
  fft.Window_Welch(True);
  for (Long n : {2, 5, 1000, 65536, 70001}) {
    Values real = random_values(n, 9), imaginary = random_values(n, 10);
    Values interleaved(2 * n);
    for (Long i = 0; i < n; ++i) interleaved[2 * i] = real[i], interleaved[2 * i + 1] = imaginary[i];
    Values want = windowed_reference(interleaved, n);
    ASSERT_EQ(fft.CFFT(real[0], imaginary[0], n), 0);
    ASSERT_EQ(fft.ICFFT(real[0], imaginary[0], n), 0);
    for (Long i = 0; i < n; ++i) {
      ASSERT_NEAR(real[i], want[2 * i], 1e-13) << "n=" << n << " point " << i;
      ASSERT_NEAR(imaginary[i], want[2 * i + 1], 1e-13) << "n=" << n << " point " << i;
    }
  }
}

TEST_F(FftxTest, FftThenIfftGivesTheCountTimesTheInput) {
  for (Long n : {1, 7, 4096, 65521}) {
    Values input = random_values(2 * n, 3), data = input;
    ASSERT_EQ(fft.FFT(data[0], n), 0);
    ASSERT_EQ(fft.IFFT(data[0], n), 0);
    for (Long i = 0; i < 2 * n; ++i) ASSERT_NEAR(data[i], n * input[i], 1e-13 * n) << "n=" << n;
  }
}

TEST_F(FftxTest, IcfftDividesTheInverseByTheCountExactly) {
  Values interleaved = random_values(8, 4), real(4), imaginary(4);
  for (int i = 0; i < 4; ++i) real[i] = interleaved[2 * i], imaginary[i] = interleaved[2 * i + 1];
  ASSERT_EQ(fft.IFFT(interleaved[0], 4), 0);
  ASSERT_EQ(fft.ICFFT(real[0], imaginary[0], 4), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(real[i], interleaved[2 * i] / 4);
    EXPECT_EQ(imaginary[i], interleaved[2 * i + 1] / 4);
  }
}

// The imaginary array starts one element into the real one: the results are
// stored point by point, real part then imaginary part, so the last store wins.
TEST_F(FftxTest, OverlappingArraysEndAsStoredPointByPoint) {
  constexpr Long n = 300;
  for (bool inverse : {false, true}) {
    Values buffer = random_values(n + 1, 12), interleaved(2 * n);
    for (Long i = 0; i < n; ++i) interleaved[2 * i] = buffer[i], interleaved[2 * i + 1] = buffer[i + 1];
    ASSERT_EQ(inverse ? fft.IFFT(interleaved[0], n) : fft.FFT(interleaved[0], n), 0);
    Values want(n + 1);
    for (Long i = 0; i < n; ++i) {
      want[i] = inverse ? interleaved[2 * i] / n : interleaved[2 * i];
      want[i + 1] = inverse ? interleaved[2 * i + 1] / n : interleaved[2 * i + 1];
    }
    ASSERT_EQ(inverse ? fft.ICFFT(buffer[0], buffer[1], n) : fft.CFFT(buffer[0], buffer[1], n), 0);
    EXPECT_EQ(buffer, want) << "inverse " << inverse;
  }
}

// A fault in the window: the elements before it are windowed, it and the rest are not.
struct WindowFault {
  Long n;
  Long element;  // where +inf meets a zero weight (first or last point)
};

TEST_F(FftxTest, WindowFaultLeavesExactlyTheElementsBeforeItWindowed) {
  fft.Window_Welch(True);
  // Up to 65536 points the weights come from a table, beyond they are computed.
  for (WindowFault fault : {WindowFault{2, 1}, WindowFault{600, 1}, WindowFault{600, 1198},
                            WindowFault{3000, 5999}, WindowFault{70001, 140000}}) {
    SCOPED_TRACE("n=" + std::to_string(fault.n) + " element " + std::to_string(fault.element));
    Values input = random_values(2 * fault.n, 5);
    input[fault.element] = std::numeric_limits<double>::infinity();
    Values data = input, windowed = windowed_reference(input, fault.n);
    expect_error(err::overflow, [&] { fft.FFT(data[0], fault.n); });
    for (Long k = 0; k < 2 * fault.n; ++k) {
      const Values& want = k < fault.element ? windowed : input;
      ASSERT_EQ(std::bit_cast<uint64_t>(data[k]), std::bit_cast<uint64_t>(want[k])) << "element " << k;
    }
  }
}

TEST_F(FftxTest, WindowOfOnePointFailsAndTouchesNothing) {
  fft.Window_Welch(True);
  Values data{3, 4}, real{3}, imaginary{4};
  expect_error(err::overflow, [&] { fft.FFT(data[0], 1); });
  expect_error(err::overflow, [&] { fft.CFFT(real[0], imaginary[0], 1); });
  EXPECT_EQ(data, (Values{3, 4}));
  EXPECT_EQ(real, Values{3});
  EXPECT_EQ(imaginary, Values{4});
}

TEST_F(FftxTest, QuietNanAndInfinityPassThroughTheWindow) {
  fft.Window_Welch(True);
  Values data(16, 1.0);
  data[4] = std::numeric_limits<double>::quiet_NaN();
  data[7] = -std::numeric_limits<double>::infinity();
  EXPECT_EQ(fft.FFT(data[0], 8), 0);
  EXPECT_TRUE(std::isnan(data[0]));
}

// The transforms overflow inside Kestrum: that counts neither against FFT nor
// against ICFFT's division, and the host gets exactly its own flags back.
TEST_F(FftxTest, FlagsRaisedInsideKestrumDoNotCountAndTheHostKeepsItsOwn) {
  for (int host_flags : {0, FE_UNDERFLOW, FE_DIVBYZERO | FE_INEXACT}) {
    SCOPED_TRACE("host flags " + std::to_string(host_flags));
    std::feclearexcept(FE_ALL_EXCEPT);
    if (host_flags != 0) std::feraiseexcept(host_flags);
    Values data{1e308, 1e308, 1e308, 1e308};
    EXPECT_EQ(fft.FFT(data[0], 2), 0);
    EXPECT_TRUE(std::isinf(data[0]));
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), host_flags);
    Values real{1e308, 1e308}, imaginary{1e308, -1e308};
    EXPECT_EQ(fft.ICFFT(real[0], imaginary[0], 2), 0);
    EXPECT_TRUE(std::isinf(real[0]));
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), host_flags);
    fft.Window_Welch(True);
    expect_error(err::overflow, [&] { fft.FFT(data[0], 1); });
    fft.Window_Welch(False);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), host_flags);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(FftxTest, IcfftFaultInTheDivisionLeavesTheElementsBeforeItWritten) {
  // A one-point transform copies its point, so a signaling NaN reaches the division.
  const double signaling = std::numeric_limits<double>::signaling_NaN();
  Double real = 6, imaginary = signaling;
  expect_error(err::overflow, [&] { fft.ICFFT(real, imaginary, 1); });
  EXPECT_EQ(real, 6);
  EXPECT_EQ(std::bit_cast<uint64_t>(imaginary), std::bit_cast<uint64_t>(signaling));
}

TEST_F(FftxTest, CountsOfZeroAndBelow) {
  Values data{7, 8};
  fft.Window_Welch(True);
  EXPECT_EQ(fft.FFT(data[0], 0), 0);
  EXPECT_EQ(fft.FFT(data[0], -3), -1);  // Kestrum: negative count
  EXPECT_EQ(fft.IFFT(data[0], -1), -1);
  EXPECT_EQ(fft.CFFT(data[0], data[1], 0), 0);
  EXPECT_EQ(fft.ICFFT(data[0], data[1], 0), 0);
  expect_error(err::subscript, [&] { fft.CFFT(data[0], data[1], -1); });
  expect_error(err::subscript, [&] { fft.ICFFT(data[0], data[1], -1073741824); });
  expect_error(err::overflow, [&] { fft.CFFT(data[0], data[1], -1073741825); });
  expect_error(err::overflow, [&] { fft.FFT(data[0], INT32_MIN); });  // n - 1 of the window
  fft.Window_Welch(False);
  expect_error(err::overflow, [&] { fft.FFT(data[0], 1073741824); });
  expect_error(err::overflow, [&] { fft.IFFT(data[0], 1073741824); });
  EXPECT_EQ(data, (Values{7, 8}));
}

TEST_F(FftxTest, SpanOverloadsCheckSizesBeforeTouchingAnything) {
  Values data = random_values(10, 6), copy = data;
  expect_error(err::subscript, [&] { fft.FFT(std::span(data).first(9), 5); });
  expect_error(err::subscript, [&] { fft.IFFT(std::span(data).first(9), 5); });
  Values real = random_values(5, 7), imaginary = random_values(4, 8);
  Values real_copy = real, imaginary_copy = imaginary;
  expect_error(err::subscript, [&] { fft.CFFT(std::span(real), std::span(imaginary), 5); });
  expect_error(err::subscript, [&] { fft.ICFFT(std::span(imaginary), std::span(real), 5); });
  EXPECT_EQ(data, copy);
  EXPECT_EQ(real, real_copy);
  EXPECT_EQ(imaginary, imaginary_copy);

  Values by_reference = data;
  EXPECT_EQ(fft.FFT(std::span(data), 5), 0);
  EXPECT_EQ(fft.FFT(by_reference[0], 5), 0);
  EXPECT_EQ(data, by_reference);
  EXPECT_EQ(fft.IFFT(std::span(data), 5), 0);
  EXPECT_EQ(fft.CFFT(std::span(real), std::span(real).first(5), 5), 0);
  EXPECT_EQ(fft.ICFFT(std::span(real), std::span(real).first(5), 5), 0);
  EXPECT_EQ(fft.FFT(std::span<Double>(), 0), 0);
  EXPECT_EQ(fft.CFFT(std::span<Double>(), std::span<Double>(), 0), 0);
  expect_error(err::subscript, [&] { fft.CFFT(std::span<Double>(), std::span<Double>(), -1); });
}

TEST_F(FftxTest, WindowWelchProperty) {
  StandaloneContainer container;
  FFTX control(container);
  control.InitNew();
  EXPECT_EQ(control.Window_Welch(), False);
  control.Window_Welch(True);
  EXPECT_EQ(control.Window_Welch(), True);
  EXPECT_EQ(container.changed_properties(), std::vector<std::string>{"Window_Welch"});
  control.WriteProperties();
  EXPECT_FALSE(container.properties().contains("Window_Welch"));
  control.InitNew();
  EXPECT_EQ(control.Window_Welch(), False);
  EXPECT_EQ(FFTX::Window_Welch_description, "Window Data with Welch Window");
}

TEST_F(FftxTest, CreatedByProgIdAndSetsTheLayoutSwitch) {
  std::unique_ptr<Control> control = create_control("OrvalisX.FFTX");
  auto* created = dynamic_cast<FFTX*>(control.get());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Window_Welch(), False);
  created->is_c_code(True);
  EXPECT_EQ(*detail::layout_switch(), True);
  created->is_c_code(False);
  EXPECT_EQ(*detail::layout_switch(), False);
}

}  // namespace
}  // namespace orvalisx
