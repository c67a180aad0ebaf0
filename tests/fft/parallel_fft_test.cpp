// FFTX on the worker pool: FFTW's threaded plans agree with one thread to rounding and repeat their bits.
#include <gtest/gtest.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "fft/pooled_transform.hpp"
#include "kestrum.h"
#include "orvalisx/error.hpp"
#include "orvalisx/fftx.hpp"
#include "orvalisx/threads.hpp"
#include "sort/reference_sort.hpp"
#include "testing/allowed_cores.hpp"
#include "testing/failing_allocation.hpp"
#include "testing/random_values.hpp"

#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace orvalisx {
namespace {

using Values = std::vector<Double>;
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr Long kAbove = detail::fft::kParallelFftFrom;
constexpr Long kSplitAbove = detail::fft::kParallelCfftFrom;

/// n interleaved complex points.
Values random_points(Long n, unsigned seed) {
  return testing::random_values(2 * static_cast<std::size_t>(n), seed);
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
      {kAbove, Transform::Forward, false},
      {kAbove, Transform::Inverse, false},
      {4 * kAbove, Transform::Forward, true},
      {3 * kAbove + 7, Transform::Forward, false},
      {2 * kAbove, Transform::Split, true},
      {2 * kAbove, Transform::SplitInverse, false},
      {kAbove + 1, Transform::Inverse, false},
      {kSplitAbove, Transform::Split, false},
      {kSplitAbove + 5, Transform::SplitInverse, false},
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

int process_threads();

/// In a fresh process: an FFT above the threshold under the process setting
/// threads and the calling thread's own limit own; exits 2 when it started
/// threads, 0 when it did not.
void exit_with_thread_start(Long threads, Long own) {
  const int before = process_threads();
  set_max_threads(threads);
  ScopedThreadMaxThreads limit(own);
  FFTX fft;
  fft.InitNew();
  Values data = random_points(kAbove, 77);
  if (fft.FFT(std::span(data), kAbove) != 0) std::exit(1);
  std::exit(process_threads() != before ? 2 : 0);
}

TEST(ParallelFft, AThreadsOwnLimitRunsThePlanOfItsCount) {
  const Values input = random_points(kAbove, 77);
  const Values one = transformed(input, kAbove, Transform::Forward, 1);
  const Values four = transformed(input, kAbove, Transform::Forward, 4);
  {
    ScopedThreadMaxThreads own(4);  // the process setting is one thread
    EXPECT_TRUE(testing::same_bits(transformed(input, kAbove, Transform::Forward, 1), four));
  }
  {
    ScopedThreadMaxThreads own(1);  // the process setting is four threads
    EXPECT_TRUE(testing::same_bits(transformed(input, kAbove, Transform::Forward, 4), one));
  }
}

// FFTW's threaded plans split the work of one thread's and often round
// alike, so which count a call ran shows in the threads it started.
TEST(ParallelFftPool, AThreadsOwnLimitTakesItToThePoolOrKeepsItOff) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  EXPECT_EXIT(exit_with_thread_start(1, 4), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(exit_with_thread_start(4, 1), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exit_with_thread_start(4, process_max_threads), ::testing::ExitedWithCode(2), "");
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

/// The checked flags (invalid, divide-by-zero, overflow) that call leaves
/// raised on this thread, from a start where only divide-by-zero (which no
/// transform raises) is pending: a call must leave the host's own flags.
template <class Call>
int checked_flags_left_by(const Call& call) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_DIVBYZERO);
  call();
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  return raised;
}

TEST(ParallelFft, ThreadsRaiseTheFlagsOfOneThreadAndMembersStillLeaveNone) {
  const Long n = kAbove;
  // A tone whose one bin is 4 times the largest double while every partial
  // sum before the last stage stays finite: the overflow happens in the one
  // work item that completes that bin, on whichever thread runs it.
  auto tone = [&](Long frequency) {
    Values v(2 * static_cast<std::size_t>(n));
    const double amplitude = 4 * (std::numeric_limits<double>::max() / double(n));
    for (Long k = 0; k < n; ++k) {
      const double phase = 2 * M_PI * double(std::int64_t{k} * frequency % n) / double(n);
      v[2 * k] = amplitude * std::cos(phase);
      v[2 * k + 1] = amplitude * std::sin(phase);
    }
    return v;
  };
  const Values inputs[] = {random_points(n, 4), tone(1), tone(n / 3), tone(n - 9)};
  Values warm_up = inputs[0];
  realft_threads(warm_up.data(), int32_t(2 * n), 2, 4);  // oneTBB's arena made under the default modes
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_TOWARDZERO}) {
    for (const Values& input : inputs) {
      const bool overflows = &input != inputs;
      SCOPED_TRACE(::testing::Message() << "rounding " << mode << " input " << (&input - inputs));
      ASSERT_EQ(std::fesetround(mode), 0);
      Values data = input;
      const int one =
          checked_flags_left_by([&] { EXPECT_EQ(realft(data.data(), int32_t(2 * n), 2), KESTRUM_OK); });
      EXPECT_EQ((one & FE_OVERFLOW) != 0, overflows);
      data = input;
      const int four = checked_flags_left_by(
          [&] { EXPECT_EQ(realft_threads(data.data(), int32_t(2 * n), 2, 4), KESTRUM_OK); });
      EXPECT_EQ(four, one);
      EXPECT_NE(one & FE_DIVBYZERO, 0) << "the host's pending flag";
      // Flags raised inside the companion library do not count against a
      // member, on any thread: both settings report success and leave the
      // host's flags as they were.
      for (Long threads : {1, 4}) {
        EXPECT_EQ(checked_flags_left_by([&] { transformed(input, n, Transform::Forward, threads); }),
                  FE_DIVBYZERO)
            << threads;
      }
      std::fesetround(FE_TONEAREST);
    }
  }
  // The threads that ran the work items have their own modes back: a plain
  // loop of the same arena right after, from a caller rounding to nearest,
  // sees no other.
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  realft_threads(warm_up.data(), int32_t(2 * n), 2, 4);
  std::fesetround(FE_TONEAREST);
  constexpr int kItems = 64;
  std::vector<int> modes(kItems);
  std::vector<char> on_caller(kItems);
  const std::thread::id caller = std::this_thread::get_id();
  oneapi::tbb::parallel_for(0, kItems, [&](int i) {
    modes[i] = std::fegetround();
    on_caller[i] = std::this_thread::get_id() == caller;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (std::chrono::steady_clock::now() < until) {
    }
  });
  for (int i = 0; i < kItems; ++i) {
    if (!on_caller[i]) {
      EXPECT_EQ(modes[i], FE_TONEAREST) << "item " << i;
    }
  }
}

#if defined(__x86_64__) && defined(__SSE2__)
constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;

std::size_t subnormals(const Values& v) {
  return static_cast<std::size_t>(
      std::count_if(v.begin(), v.end(), [](double x) { return std::fpclassify(x) == FP_SUBNORMAL; }));
}

TEST(ParallelFft, TheHostsFlushToZeroHoldsOnEveryThread) {
  const Long n = kAbove;
  // A tone of tiny amplitude: every bin but one is a rounding residue far
  // below the smallest normal. Subnormal noise: zero as input under DAZ.
  Values tone(2 * n), noise = random_points(n, 8);
  for (Long k = 0; k < n; ++k) {
    const double phase = 2 * M_PI * double(k * 5 % n) / double(n);
    tone[2 * k] = 1e-300 * std::cos(phase);
    tone[2 * k + 1] = 1e-300 * std::sin(phase);
  }
  for (double& x : noise) x *= 1e-313;
  for (const Values* input : {&tone, &noise}) {
    SCOPED_TRACE(input == &tone ? "tone" : "noise");
    ASSERT_GT(subnormals(transformed(*input, n, Transform::Forward, 1)), 1000u) << "no subnormal to flush";
    const unsigned host = _mm_getcsr();
    _mm_setcsr(host | kFlushToZero | kDenormalsAreZero);
    const Values one = transformed(*input, n, Transform::Forward, 1);
    const Values four = transformed(*input, n, Transform::Forward, 4);
    _mm_setcsr(host);
    EXPECT_EQ(subnormals(one), 0u);
    EXPECT_EQ(subnormals(four), 0u);
  }
}
#endif

TEST(ParallelFft, TheHostsRoundingModeHoldsOnEveryThread) {
  ::setenv("ORVALISX_FFT_PLANNER", "estimate", 1);
  const Long n = kAbove;
  const Values input = random_points(n, 6);
  Values data(input.size());
  // The threads FFT runs on under the setting 4: one per allowed core, up to 4.
  const int threads = std::min(4, testing::allowed_cores());
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  // realft_threads on that many threads' plan with every job on this thread:
  // the same plan and jobs, so the same bits wherever the jobs run.
  auto on_this_thread = [&] {
    data = input;
    oneapi::tbb::task_arena(1).execute([&] { realft_threads(data.data(), int32_t(2 * n), 2, threads); });
    return data;
  };
  const Values nearest = on_this_thread();
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(::testing::Message() << "rounding " << mode);
    ASSERT_EQ(std::fesetround(mode), 0);
    const Values expected = on_this_thread();
    set_max_threads(4);
    FFTX fft;
    fft.InitNew();
    data = input;
    const Long status = fft.FFT(std::span(data), n);
    set_max_threads(1);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(testing::same_bits(expected, nearest)) << "the mode changes nothing";
    EXPECT_TRUE(testing::same_bits(data, expected));
  }
  ::unsetenv("ORVALISX_FFT_PLANNER");
}

/// The CPU time, in clock ticks, of the thread whose /proc stat file is at path.
long thread_ticks(const std::filesystem::path& stat_file) {
  std::ifstream stat(stat_file);
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) return 0;  // the thread has ended
  std::istringstream fields(text.substr(end_of_name + 2));
  std::string skipped;
  for (int field = 3; field <= 13; ++field) fields >> skipped;  // the state up to the major faults
  long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

/// The CPU ticks of the calling thread and of all the process's others.
std::pair<long, long> own_and_other_ticks() {
  const std::string own = std::to_string(::gettid());
  long own_ticks = 0, others = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    (task.path().filename() == own ? own_ticks : others) += thread_ticks(task.path() / "stat");
  return {own_ticks, others};
}

// The pool hands FFTW's work items to its workers: Kestrum, told that the
// pool started them, splits the transform between them rather than running
// it on the calling thread.
TEST(ParallelFft, ThePoolsWorkersDoPartOfTheTransform) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  const Long n = 2 * kAbove;
  const Values input = random_points(n, 5);
  transformed(input, n, Transform::Forward, 4);  // starts the pool and makes the plan
  const auto [own_before, others_before] = own_and_other_ticks();
  for (int call = 0; call < 8; ++call) transformed(input, n, Transform::Forward, 4);
  const auto [own_after, others_after] = own_and_other_ticks();
  // With two threads or more the workers take about half the work or more;
  // on the calling thread alone they would take none.
  EXPECT_GT(others_after - others_before, (own_after - own_before) / 4);
}

TEST(ParallelFft, ForwardThenInverseGivesNTimesTheInput) {
  const Long n = 2 * kAbove + 3;
  const Values input = random_points(n, 3);
  const Values back = transformed(transformed(input, n, Transform::Forward, 3), n, Transform::Inverse, 3);
  for (std::size_t i = 0; i < input.size(); ++i)
    ASSERT_NEAR(back[i] / double(n), input[i], 64 * kEps) << "element " << i;
}

TEST(ParallelFft, CfftThenIcfftRestoresTheInput) {
  const Long n = kSplitAbove + 3;
  const Values input = random_points(n, 4);
  const Values back = transformed(transformed(input, n, Transform::Split, 3), n, Transform::SplitInverse, 3);
  for (std::size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(back[i], input[i], 64 * kEps) << "element " << i;
}

// Above the threshold the caller's arrays go to FFTW's split plans on the
// pool: a few bins of each direction against the definition, summed in long double.
TEST(ParallelFft, PooledCfftAndIcfftMatchTheDefinition) {
  const Long n = kSplitAbove;
  const Values input = random_points(n, 5);
  Values real(input.begin(), input.begin() + n), imaginary(input.begin() + n, input.end());
  for (Transform transform : {Transform::Split, Transform::SplitInverse}) {
    SCOPED_TRACE(int(transform));
    const Values got = transformed(input, n, transform, 4);
    const int direction = transform == Transform::Split ? 2 : -2;
    const double scale = transform == Transform::Split ? 1.0 : 1.0 / double(n);
    for (std::size_t k : {std::size_t{1}, std::size_t(n / 2 - 1), std::size_t(n - 1)}) {
      long double re = 0, im = 0;
      const long double pi = std::acos(-1.0L);
      for (std::size_t j = 0; j < std::size_t(n); ++j) {
        long double angle = (direction == 2 ? -2 : 2) * pi * static_cast<long double>((j * k) % n) / n;
        re += real[j] * std::cos(angle) - imaginary[j] * std::sin(angle);
        im += real[j] * std::sin(angle) + imaginary[j] * std::cos(angle);
      }
      const double tolerance = 1e-12 * std::sqrt(double(n));
      EXPECT_NEAR(got[k], double(re) * scale, tolerance * scale) << "bin " << k;
      EXPECT_NEAR(got[n + k], double(im) * scale, tolerance * scale) << "bin " << k;
    }
  }
}

// The pooled CFFT and ICFFT run the FFT's threaded plans on a working array
// from fftw_malloc, so they give the bits of FFT and IFFT on 16-byte aligned
// data (as malloc's vectors are) at the same thread count (ICFFT's divided by n).
TEST(ParallelFft, PooledSplitTransformsGiveTheBitsOfThePooledInterleavedOnes) {
  const Long n = kSplitAbove + 2;
  const Values input = random_points(n, 6);
  Values interleaved(input.size());
  for (Long i = 0; i < n; ++i) interleaved[2 * i] = input[i], interleaved[2 * i + 1] = input[n + i];
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "inverse" : "forward");
    const Values split = transformed(input, n, inverse ? Transform::SplitInverse : Transform::Split, 4);
    const Values whole = transformed(interleaved, n, inverse ? Transform::Inverse : Transform::Forward, 4);
    Values want(input.size());
    for (Long i = 0; i < n; ++i) {
      want[i] = inverse ? whole[2 * i] / double(n) : whole[2 * i];
      want[n + i] = inverse ? whole[2 * i + 1] / double(n) : whole[2 * i + 1];
    }
    EXPECT_TRUE(testing::same_bits(split, want));
  }
}

// Each allocation a pooled CFFT or ICFFT makes on the calling thread fails in
// turn: the call raises 7 with both arrays as they were, or gives the bits of
// the call that had all its memory, or, where only Kestrum's own memory
// failed and the call took its own working array through realft (below the
// FFT's threshold: on one thread), the bits of one thread.
TEST(ParallelFft, AFailedAllocationLeavesBothArraysAsTheyWere) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  const Long n = kSplitAbove;
  const Values input = random_points(n, 7);
  for (Transform transform : {Transform::Split, Transform::SplitInverse}) {
    SCOPED_TRACE(int(transform));
    const Values expected = transformed(input, n, transform, 4),
                 one_thread = transformed(input, n, transform, 1);
    set_max_threads(4);
    FFTX fft;
    fft.InitNew();
    long failures = 0;
    for (long k = 0;; ++k) {
      SCOPED_TRACE(::testing::Message() << "allocation " << k);
      Values real(input.begin(), input.begin() + n), imaginary(input.begin() + n, input.end());
      long outcome = 0;
      testing::set_allocations_before_failure(k);
      try {
        outcome = transform == Transform::Split ? fft.CFFT(std::span(real), std::span(imaginary), n)
                                                : fft.ICFFT(std::span(real), std::span(imaginary), n);
      } catch (const RuntimeError& error) {
        outcome = 1000 + error.number();
      }
      const bool reached_k = testing::allocations_before_failure() < 0;
      testing::set_allocations_before_failure(-1);
      Values got = real;
      got.insert(got.end(), imaginary.begin(), imaginary.end());
      if (outcome == 0) {
        ASSERT_TRUE(testing::same_bits(got, expected) || (reached_k && testing::same_bits(got, one_thread)));
        if (!reached_k) break;
        continue;
      }
      ++failures;
      ASSERT_EQ(outcome, 1000 + err::out_of_memory);
      ASSERT_TRUE(testing::same_bits(got, input)) << "the caller's arrays changed before the call failed";
    }
    set_max_threads(1);
    EXPECT_GT(failures, 0) << "no allocation of the call failed";
  }
}

/// The threads of this process, from /proc.
int process_threads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

/// The length from which the README says all four transforms use the pool.
constexpr Long kPoolFrom = Long{1} << 21;

/// In a fresh process: transforms one point below the pool's length on the
/// given setting, then a large one, an FFT above it or a CFFT of exactly
/// that length; exits 1 when the small ones started threads, 2 when the
/// large one did, 0 when neither did. Writes the large result's bits to file.
void exit_with_thread_changes(Long threads, const std::string& file, Transform large_transform) {
  const int before = process_threads();
  set_max_threads(threads);
  FFTX fft;
  fft.InitNew();
  const Long below = kPoolFrom - 1;
  Values small = random_points(below, 1), large = random_points(4 * kAbove, 2);
  fft.FFT(std::span(small), below);
  fft.CFFT(std::span(small).first(below), std::span(small).last(below), below);
  if (process_threads() != before) std::exit(1);
  if (large_transform == Transform::Split) {
    fft.CFFT(std::span(large).first(kPoolFrom), std::span(large).last(kPoolFrom), kPoolFrom);
  } else {
    fft.FFT(std::span(large), 4 * kAbove);
  }
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(large.data()),
             static_cast<std::streamsize>(large.size() * sizeof(Double)));
  std::exit(process_threads() != before ? 2 : 0);
}

std::string read_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ParallelFftPool, NoThreadUnlessAskedAndTheSameBitsProcessAfterProcessUnderEstimate) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  ::setenv("ORVALISX_FFT_PLANNER", "estimate", 1);
  // The children run this test again from the start: they find the files by the parent's id.
  ::setenv("PARALLEL_FFT_TEST_PARENT", std::to_string(::getpid()).c_str(), 0);
  const std::string base = ::testing::TempDir() + "parallel_fft_" + std::getenv("PARALLEL_FFT_TEST_PARENT");
  // Each transform's files by a name of its own, removed at the end: the
  // children run the loop from its start and must not remove a sibling's file.
  const std::string one = base + ".one", a = base + ".a", b = base + ".b", ca = base + ".ca",
                    cb = base + ".cb";
  EXPECT_EXIT(exit_with_thread_changes(1, one, Transform::Forward), ::testing::ExitedWithCode(0), "");
  for (auto [large, first, second] :
       {std::tuple{Transform::Forward, a, b}, std::tuple{Transform::Split, ca, cb}}) {
    SCOPED_TRACE(large == Transform::Split ? "CFFT" : "FFT");
    EXPECT_EXIT(exit_with_thread_changes(4, first, large), ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT(exit_with_thread_changes(4, second, large), ::testing::ExitedWithCode(2), "");
    const std::string bits = read_file(first);
    EXPECT_EQ(bits.size(), 8 * sizeof(Double) * std::size_t(kAbove));
    EXPECT_TRUE(bits == read_file(second));
  }
  EXPECT_FALSE(read_file(a) == read_file(ca))
      << "the CFFT and the FFT of the same data are different transforms";
  for (const std::string& file : {one, a, b, ca, cb}) std::remove(file.c_str());
  ::unsetenv("ORVALISX_FFT_PLANNER");
}

}  // namespace
}  // namespace orvalisx
