// FFTX on the worker pool: FFTW's threaded plans agree with one thread to rounding and repeat their bits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fft/pooled_transform.hpp"
#include "kestrum.h"
#include "orvalisx/fftx.hpp"
#include "orvalisx/threads.hpp"
#include "sort/reference_sort.hpp"

namespace orvalisx {
namespace {

using Values = std::vector<Double>;
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr Long kAbove = detail::fft::kParallelFftFrom;

Values random_points(Long n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Values v(2 * static_cast<std::size_t>(n));
  for (double& x : v) x = uniform(rng);
  return v;
}

enum class Transform { Forward, Inverse, Split, SplitInverse };

/// The transform of input on the given number of threads.
Values transformed(const Values& input, Long n, Transform transform, Long threads, bool windowed = false) {
  set_max_threads(threads);
  FFTX fft;
  fft.InitNew();
  fft.Window_Welch(windowed ? True : False);
  Values data = input;
  Long status = 0;
  if (transform == Transform::Forward) status = fft.FFT(std::span(data), n);
  if (transform == Transform::Inverse) status = fft.IFFT(std::span(data), n);
  if (transform == Transform::Split || transform == Transform::SplitInverse) {
    Values re(data.begin(), data.begin() + n), im(data.begin() + n, data.begin() + 2 * n);
    status = transform == Transform::Split ? fft.CFFT(std::span(re), std::span(im), n)
                                           : fft.ICFFT(std::span(re), std::span(im), n);
    std::copy(re.begin(), re.end(), data.begin());
    std::copy(im.begin(), im.end(), data.begin() + n);
  }
  EXPECT_EQ(status, 0);
  set_max_threads(1);
  return data;
}

double max_abs(const Values& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

TEST(ParallelFft, AgreesWithOneThreadToRoundingAndRepeatsItsBits) {
  struct Case {
    Long n;
    Transform transform;
    bool windowed;
  };
  const Case cases[] = {
      {kAbove, Transform::Forward, false},        {kAbove, Transform::Inverse, false},
      {4 * kAbove, Transform::Forward, true},     {3 * kAbove + 7, Transform::Forward, false},
      {2 * kAbove, Transform::Split, true},       {2 * kAbove, Transform::SplitInverse, false},
      {kAbove + 1, Transform::Inverse, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " transform " << int(c.transform));
    const Values input = random_points(c.n, static_cast<unsigned>(c.n));
    const Values one = transformed(input, c.n, c.transform, 1, c.windowed);
    const Values four = transformed(input, c.n, c.transform, 4, c.windowed);
    // Each output is a sum of n terms: a few ulps of the largest per log2(n) stage.
    const double tolerance = 8 * std::log2(double(c.n)) * kEps * max_abs(one);
    for (std::size_t i = 0; i < one.size(); ++i) ASSERT_NEAR(four[i], one[i], tolerance) << "element " << i;
    EXPECT_TRUE(testing::same_bits(transformed(input, c.n, c.transform, 4, c.windowed), four));
  }
}

TEST(ParallelFft, AThreadsOwnLimitRunsThePlanOfItsCount) {
  const Values input = random_points(kAbove, 77);
  const Values one = transformed(input, kAbove, Transform::Forward, 1);
  const Values four = transformed(input, kAbove, Transform::Forward, 4);
  ASSERT_FALSE(testing::same_bits(four, one)) << "this length's threaded plan must differ from one thread's";
  {
    ScopedThreadMaxThreads own(4);  // the process setting is one thread
    EXPECT_TRUE(testing::same_bits(transformed(input, kAbove, Transform::Forward, 1), four));
  }
  ScopedThreadMaxThreads own(1);  // the process setting is four threads
  EXPECT_TRUE(testing::same_bits(transformed(input, kAbove, Transform::Forward, 4), one));
}

TEST(ParallelFft, RealftThreadsRefusesWhatRealftRefusesAndAZeroThreadCount) {
  struct Case {
    int32_t count, direction, threads, status;
  };
  const Case cases[] = {
      {-2, 2, 4, KESTRUM_REALFT_NEGATIVE_COUNT}, {3, 2, 4, KESTRUM_REALFT_ODD_COUNT},
      {4, 3, 4, KESTRUM_REALFT_BAD_DIRECTION},   {4, 2, 0, KESTRUM_REALFT_BAD_THREADS},
      {4, -2, -1, KESTRUM_REALFT_BAD_THREADS},   {0, 2, 4, KESTRUM_OK},
  };
  for (const Case& c : cases) {
    Values data(8, 1.5);
    EXPECT_EQ(realft_threads(data.data(), c.count, c.direction, c.threads), c.status)
        << c.count << " " << c.direction << " " << c.threads;
    EXPECT_EQ(data, Values(8, 1.5));
  }
}

TEST(ParallelFft, ForwardThenInverseGivesNTimesTheInput) {
  const Long n = 2 * kAbove + 3;
  const Values input = random_points(n, 3);
  const Values back = transformed(transformed(input, n, Transform::Forward, 3), n, Transform::Inverse, 3);
  for (std::size_t i = 0; i < input.size(); ++i)
    ASSERT_NEAR(back[i] / double(n), input[i], 64 * kEps) << "element " << i;
}

/// The threads of this process, from /proc.
int process_threads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

/// In a fresh process: transforms below and above the threshold on the
/// given setting; exits 1 when the small one started threads, 2 when the
/// large one did, 0 when neither did. Writes the large result's bits to file.
void exit_with_thread_changes(Long threads, const std::string& file) {
  const int before = process_threads();
  set_max_threads(threads);
  FFTX fft;
  fft.InitNew();
  Values small = random_points(kAbove - 1, 1), large = random_points(4 * kAbove, 2);
  fft.FFT(std::span(small), kAbove - 1);
  fft.CFFT(std::span(small).first(kAbove - 1), std::span(small).last(kAbove - 1), kAbove - 1);
  if (process_threads() != before) std::exit(1);
  fft.FFT(std::span(large), 4 * kAbove);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(large.data()),
                                               static_cast<std::streamsize>(large.size() * sizeof(Double)));
  std::exit(process_threads() != before ? 2 : 0);
}

std::string read_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ParallelFftPool, NoThreadUnlessAskedAndTheSameBitsProcessAfterProcessUnderEstimate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  ::setenv("ORVALISX_FFT_PLANNER", "estimate", 1);
  // The children run this test again from the start: they find the files by the parent's id.
  ::setenv("PARALLEL_FFT_TEST_PARENT", std::to_string(::getpid()).c_str(), 0);
  const std::string base = ::testing::TempDir() + "parallel_fft_" + std::getenv("PARALLEL_FFT_TEST_PARENT");
  EXPECT_EXIT(exit_with_thread_changes(1, base + ".one"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exit_with_thread_changes(4, base + ".a"), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(exit_with_thread_changes(4, base + ".b"), ::testing::ExitedWithCode(2), "");
  const std::string a = read_file(base + ".a");
  EXPECT_EQ(a.size(), 8 * sizeof(Double) * std::size_t(kAbove));
  EXPECT_TRUE(a == read_file(base + ".b"));
  for (const char* suffix : {".one", ".a", ".b"}) std::remove((base + suffix).c_str());
  ::unsetenv("ORVALISX_FFT_PLANNER");
}

}  // namespace
}  // namespace orvalisx
