// FFTX and LeastSqX against fake Kestrum libraries: each suite runs alone, ORVALISX_KESTRUM set by CTest.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvalisx/error.hpp"
#include "orvalisx/fftx.hpp"
#include "orvalisx/fit_report.hpp"
#include "orvalisx/leastsqx.hpp"
#include "orvalisx/sigprocx.hpp"

namespace orvalisx {
namespace {

using Values = std::vector<Double>;

/// Runs body, which must fail with the run-time error number; returns its message.
template <class F>
std::string error_of(Long number, F&& body) {
  try {
    body();
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), number) << error.what();
    return error.what();
  }
  ADD_FAILURE() << "no error " << number;
  return {};
}

const char* configured_library() {
  const char* path = std::getenv("ORVALISX_KESTRUM");
  if (path == nullptr) ADD_FAILURE() << "run through ctest: ORVALISX_KESTRUM names the fake";
  return path;
}

class FakeKestrum : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(configured_library(), nullptr);
    fft.InitNew();
  }
  FFTX fft;
};

// realft negates the data and returns 40000.
using FakeKestrumStatus = FakeKestrum;

TEST_F(FakeKestrumStatus, FftAndIfftFailWithOverflowAfterTheTransform) {
  for (bool inverse : {false, true}) {
    Values data{1, 2, 3, 4};
    error_of(err::overflow, [&] { inverse ? fft.IFFT(data[0], 2) : fft.FFT(data[0], 2); });
    EXPECT_EQ(data, (Values{-1, -2, -3, -4})) << "inverse " << inverse;
  }
}

TEST_F(FakeKestrumStatus, CfftReturnsTheStatusUnchanged) {
  Values real{1, 2}, imaginary{3, 4};
  EXPECT_EQ(fft.CFFT(real[0], imaginary[0], 2), 40000);
  EXPECT_EQ(real, (Values{-1, -2}));
  EXPECT_EQ(imaginary, (Values{-3, -4}));
}

TEST_F(FakeKestrumStatus, IcfftFailsWithOverflowAfterStoringTheResult) {
  Values real{1, 2}, imaginary{3, 4};
  error_of(err::overflow, [&] { fft.ICFFT(real[0], imaginary[0], 2); });
  EXPECT_EQ(real, (Values{-0.5, -1}));
  EXPECT_EQ(imaginary, (Values{-1.5, -2}));
}

TEST_F(FakeKestrumStatus, AFirDesignEndsWithOverflowAtTheKernelTransform) {
  // The overflow ends the design before the weight sum and the ring are set:
  // every step after it divides by the sum of no design and gives 0. A design
  // that ignored the status would filter with the fake's taps (-0.5, -0.5).
  SigProcX filter;
  filter.InitNew();
  const Values weights{1, 1};
  double output = -99.0;
  filter.FIR_Filter(True, 0.0, 2, weights[0], output);
  for (int k = 0; k < 8; ++k) {
    filter.FIR_Filter(False, 1.0, 2, weights[0], output);
    EXPECT_EQ(output, 0.0) << "sample " << k;
  }
}

// realft records its arguments and changes nothing.
class FakeKestrumRecorder : public FakeKestrum {
 protected:
  void SetUp() override {
    FakeKestrum::SetUp();
    library_ = ::dlopen(configured_library(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
  }
  template <class R>
  R ask(const char* name) {
    auto* function = reinterpret_cast<R (*)()>(::dlsym(library_, name));
    EXPECT_NE(function, nullptr) << name;
    return function ? function() : R{};
  }
  int32_t calls() { return ask<int32_t>("fake_calls"); }
  int32_t last_count() { return ask<int32_t>("fake_last_count"); }
  int32_t last_direction() { return ask<int32_t>("fake_last_direction"); }
  const double* last_data() { return ask<const double*>("fake_last_data"); }
  Values received(std::size_t count) {
    const double* kept = ask<const double*>("fake_kept_values");
    return Values(kept, kept + count);
  }

 private:
  void* library_ = nullptr;
};

TEST_F(FakeKestrumRecorder, FftPassesTheCallersArrayUnchangedWithoutWindow) {
  Values data{1, -2, 3, -4, 5, -6};
  EXPECT_EQ(fft.FFT(data[0], 3), 0);
  EXPECT_EQ(last_data(), data.data());
  EXPECT_EQ(last_count(), 6);
  EXPECT_EQ(last_direction(), 2);
  EXPECT_EQ(received(6), data);
  fft.Window_Welch(1);  // only exactly True windows
  EXPECT_EQ(fft.FFT(data[0], 3), 0);
  EXPECT_EQ(received(6), (Values{1, -2, 3, -4, 5, -6}));
}

TEST_F(FakeKestrumRecorder, WelchWindowOfFivePoints) {
  fft.Window_Welch(True);
  Values data(10, 2.0);
  EXPECT_EQ(fft.FFT(data[0], 5), 0);
  Values windowed{0, 0, 1.5, 1.5, 2, 2, 1.5, 1.5, 0, 0};
  EXPECT_EQ(received(10), windowed);
  EXPECT_EQ(data, windowed);
}

TEST_F(FakeKestrumRecorder, IfftGoesInverseWithoutWindow) {
  fft.Window_Welch(True);
  Values data(10, 2.0);
  EXPECT_EQ(fft.IFFT(data[0], 5), 0);
  EXPECT_EQ(last_direction(), -2);
  EXPECT_EQ(last_count(), 10);
  EXPECT_EQ(received(10), Values(10, 2.0));
}

TEST_F(FakeKestrumRecorder, CountsOfZeroAndBelowReachRealftWithNothingWindowed) {
  fft.Window_Welch(True);
  for (Long n : {0, -3}) {
    Values data{7, 8};
    EXPECT_EQ(fft.FFT(data[0], n), 0);
    EXPECT_EQ(last_count(), 2 * n);
    EXPECT_EQ(data, (Values{7, 8}));
  }
}

TEST_F(FakeKestrumRecorder, OverflowOfTwiceTheCountCallsNoTransform) {
  Values data{7, 8};
  int32_t before = calls();
  for (Long n : {1073741824, -1073741825}) {
    error_of(err::overflow, [&] { fft.FFT(data[0], n); });
    error_of(err::overflow, [&] { fft.IFFT(data[0], n); });
    error_of(err::overflow, [&] { fft.CFFT(data[0], data[1], n); });
    error_of(err::overflow, [&] { fft.ICFFT(data[0], data[1], n); });
  }
  EXPECT_EQ(calls(), before);
  EXPECT_EQ(data, (Values{7, 8}));
}

TEST_F(FakeKestrumRecorder, CfftInterleavesIntoItsOwnWindowedArray) {
  fft.Window_Welch(True);
  Values real{1, 1, 1, 1, 1}, imaginary{2, 2, 2, 2, 2};
  EXPECT_EQ(fft.CFFT(real[0], imaginary[0], 5), 0);
  EXPECT_NE(last_data(), real.data());
  EXPECT_EQ(last_count(), 10);
  EXPECT_EQ(last_direction(), 2);
  EXPECT_EQ(received(10), (Values{0, 0, 0.75, 1.5, 1, 2, 0.75, 1.5, 0, 0}));
  EXPECT_EQ(real, (Values{0, 0.75, 1, 0.75, 0}));
  EXPECT_EQ(imaginary, (Values{0, 1.5, 2, 1.5, 0}));
}

TEST_F(FakeKestrumRecorder, IcfftGoesInverseUnwindowedAndDividesByTheCount) {
  fft.Window_Welch(True);
  Values real{4, 8, 12, 16}, imaginary{-4, -8, 2, 1};
  EXPECT_EQ(fft.ICFFT(real[0], imaginary[0], 4), 0);
  EXPECT_EQ(last_direction(), -2);
  EXPECT_EQ(received(8), (Values{4, -4, 8, -8, 12, 2, 16, 1}));
  EXPECT_EQ(real, (Values{1, 2, 3, 4}));
  EXPECT_EQ(imaginary, (Values{-1, -2, 0.5, 0.25}));
}

TEST_F(FakeKestrumRecorder, CfftOfNoPointsCallsRealftWithCountZero) {
  Double real = 5, imaginary = 6;
  EXPECT_EQ(fft.CFFT(real, imaginary, 0), 0);
  EXPECT_EQ(last_count(), 0);
  EXPECT_EQ(real, 5);
  EXPECT_EQ(imaginary, 6);
}

TEST_F(FakeKestrumRecorder, WindowFaultOfOnePointStopsBeforeRealft) {
  fft.Window_Welch(True);
  int32_t before = calls();
  Values data{3, 4};
  error_of(err::overflow, [&] { fft.FFT(data[0], 1); });
  EXPECT_EQ(data, (Values{3, 4}));
  error_of(err::overflow, [&] { fft.CFFT(data[0], data[1], 1); });
  EXPECT_EQ(data, (Values{3, 4}));
  EXPECT_EQ(calls(), before);
}

TEST_F(FakeKestrumRecorder, NegativeCountOfCfftIsASubscriptError) {
  int32_t before = calls();
  Values data{3, 4};
  error_of(err::subscript, [&] { fft.CFFT(data[0], data[1], -1); });
  error_of(err::subscript, [&] { fft.ICFFT(data[0], data[1], -5); });
  EXPECT_EQ(calls(), before);
}

// The library has realft_split; both transforms negate the data and count their calls.
class FakeKestrumSplit : public FakeKestrumRecorder {
 protected:
  int32_t realft_calls() { return ask<int32_t>("fake_realft_calls"); }
  int32_t split_calls() { return ask<int32_t>("fake_split_calls"); }
};

TEST_F(FakeKestrumSplit, UnwindowedArraysGoToRealftSplitAsTheyAre) {
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "ICFFT" : "CFFT");
    Values real{4, 8, 12, 16}, imaginary{-4, -8, 2, 1};
    int32_t split_before = split_calls(), realft_before = realft_calls();
    EXPECT_EQ(inverse ? fft.ICFFT(real[0], imaginary[0], 4) : fft.CFFT(real[0], imaginary[0], 4), 0);
    EXPECT_EQ(split_calls(), split_before + 1);
    EXPECT_EQ(realft_calls(), realft_before);
    EXPECT_EQ(ask<const double*>("fake_split_real"), real.data());
    EXPECT_EQ(ask<const double*>("fake_split_imaginary"), imaginary.data());
    EXPECT_EQ(ask<int32_t>("fake_split_points"), 4);
    EXPECT_EQ(ask<int32_t>("fake_split_direction"), inverse ? -2 : 2);
    // ICFFT divides what the transform stored by the count.
    EXPECT_EQ(real, inverse ? (Values{-1, -2, -3, -4}) : (Values{-4, -8, -12, -16}));
    EXPECT_EQ(imaginary, inverse ? (Values{1, 2, -0.5, -0.25}) : (Values{4, 8, -2, -1}));
  }
}

TEST_F(FakeKestrumSplit, WindowedOrOverlappingArraysGoThroughTheWorkingArray) {
  int32_t realft_before = realft_calls();
  fft.Window_Welch(True);
  Values real{1, 1, 1}, imaginary{2, 2, 2};
  int32_t split_before = split_calls();
  EXPECT_EQ(fft.CFFT(real[0], imaginary[0], 3), 0);
  EXPECT_EQ(split_calls(), split_before);
  EXPECT_EQ(real, (Values{0, -1, 0}));
  EXPECT_EQ(imaginary, (Values{0, -2, 0}));
  fft.Window_Welch(False);
  // The imaginary parts start one element into the real ones: realft_split refuses them.
  Values shared{1, 2, 3, 4, 5};
  EXPECT_EQ(fft.ICFFT(shared[0], shared[1], 4), 0);
  EXPECT_EQ(realft_calls(), realft_before + 2);
  EXPECT_EQ(shared, (Values{-0.25, -0.5, -0.75, -1, -1.25}));
}

// realft_split without memory: the member's own working array and realft take over.
TEST_F(FakeKestrumSplit, AFailedRealftSplitFallsBackToTheWorkingArray) {
  Values real{1, 2, 3, 4, 5}, imaginary{5, 10, 15, 20, 25};
  int32_t realft_before = realft_calls();
  EXPECT_EQ(fft.ICFFT(real[0], imaginary[0], 5), 0);
  EXPECT_EQ(realft_calls(), realft_before + 1);
  EXPECT_EQ(real, (Values{-0.2, -0.4, -0.6, -0.8, -1}));
  EXPECT_EQ(imaginary, (Values{-1, -2, -3, -4, -5}));
}

TEST_F(FakeKestrumSplit, CfftReturnsTheFullStatusAndIcfftNarrowsItAfterStoring) {
  Values real{3, 6, 9}, imaginary{1, 2, 4};
  EXPECT_EQ(fft.CFFT(real[0], imaginary[0], 3), 40000);
  EXPECT_EQ(real, (Values{-3, -6, -9}));
  error_of(err::overflow, [&] { fft.ICFFT(real[0], imaginary[0], 3); });
  EXPECT_EQ(real, (Values{1, 2, 3}));
  EXPECT_EQ(imaginary, (Values{1.0 / 3, 2.0 / 3, 4.0 / 3}));
}

// The library loads but has no realft.
using FakeKestrumNoRealft = FakeKestrum;

TEST_F(FakeKestrumNoRealft, EveryTransformFailsNamingTheFunction) {
  Values data{1, 2, 3, 4};
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_NE(error_of(err::entry_point_not_found, [&] { fft.FFT(data[0], 2); }).find("realft"),
              std::string::npos);
    error_of(err::entry_point_not_found, [&] { fft.IFFT(data[0], 2); });
    error_of(err::entry_point_not_found, [&] { fft.CFFT(data[0], data[2], 2); });
    error_of(err::entry_point_not_found, [&] { fft.ICFFT(data[0], data[2], 2); });
  }
  EXPECT_EQ(data, (Values{1, 2, 3, 4}));
}

/// FitData of numco coefficients to the line through (0, 1), (1, 3), (2, 5),
/// starting from 1, 2 (then zeros); an empty model is the built-in polynomial.
Long fit_line(LeastSqX& fitter, Long numco, const UserFunc& model, double& chi_square) {
  Values x{0, 1, 2}, y{1, 3, 5}, sig{1, 1, 1}, co(static_cast<std::size_t>(std::max<Long>(numco, 2)), 0.0);
  co[0] = 1, co[1] = 2;
  Values sd(co.size(), -1.0);
  return fitter.FitData(3, numco, x[0], y[0], sig[0], model, co[0], sd[0], chi_square);
}

// The library has LS_FUNC3 but predates LS_FUNC3_ITERATIONS.
using FakeKestrumNoIterations = FakeKestrum;

TEST_F(FakeKestrumNoIterations, FitsSucceedWithTheirIterationsUnknown) {
  LeastSqX fitter;
  fitter.InitNew();
  double chi_square = -1.0;
  int calls = 0;
  UserFunc line = [&] {
    ++calls;
    fitter.yy(fitter.getcoefficients(0) + fitter.getcoefficients(1) * fitter.xx());
  };
  // Refused before the library is reached: the count is known to be 0.
  EXPECT_EQ(fit_line(fitter, 101, line, chi_square), -1);
  EXPECT_EQ(last_fit_iterations(), 0);
  EXPECT_EQ(fit_line(fitter, 2, line, chi_square), 0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(chi_square, 0.0);
  EXPECT_EQ(last_fit_iterations(), -1);
}

// ORVALISX_KESTRUM names a file that does not exist.
using FakeKestrumMissing = FakeKestrum;

// Runs before the next case, which ends by opening the real library.
TEST_F(FakeKestrumMissing, FitDataEndsWithMinusOneAndNoIterations) {
  LeastSqX fitter;
  fitter.InitNew();
  double chi_square = -1.0;
  EXPECT_EQ(fit_line(fitter, 2, {}, chi_square), -1);
  EXPECT_EQ(last_fit_iterations(), 0);
  EXPECT_EQ(chi_square, -1.0);
}

TEST_F(FakeKestrumMissing, FileNotFoundNamesTheLibraryAndTheNextCallTriesAgain) {
  std::string missing = configured_library();
  Values data{1, 2, 3, 4};
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string message = error_of(err::file_not_found, [&] { fft.FFT(data[0], 2); });
    EXPECT_NE(message.find(missing), std::string::npos) << message;
  }
  error_of(err::file_not_found, [&] { fft.CFFT(data[0], data[2], 2); });
  EXPECT_EQ(data, (Values{1, 2, 3, 4}));

  // A relative path is refused: nothing is looked up from the current directory.
  ::setenv("ORVALISX_KESTRUM", "libkestrum.so", 1);
  std::string message = error_of(err::file_not_found, [&] { fft.FFT(data[0], 2); });
  EXPECT_NE(message.find("absolute"), std::string::npos) << message;

  // Once the library is there, the same member succeeds.
  const char* real = std::getenv("ORVALISX_TEST_REAL_KESTRUM");
  ASSERT_NE(real, nullptr);
  ::setenv("ORVALISX_KESTRUM", real, 1);
  EXPECT_EQ(fft.FFT(data[0], 2), 0);
  EXPECT_EQ(data, (Values{4, 6, -2, -2}));
}

}  // namespace
}  // namespace orvalisx
