// Kestrum's planner policies: each suite runs in its own process, with ORVALISX_FFT_PLANNER and
// ORVALISX_FFTW_WISDOM set by CTest, because both are read once, at the first transform.
#include <fftw3.h>
#include <gtest/gtest.h>
#include <kestrum.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "testing/allowed_cores.hpp"

namespace {

using Values = std::vector<double>;

// The lengths CTest's fixture wrote wisdom for (orvalisx fft-wisdom), and one it did not.
constexpr int32_t kWisdomLengths[] = {1000, 1536, 4096, 6000};
constexpr int32_t kUnplannedLength = 1200;
constexpr int kCalls = 100;

/// One problem realft plans for: a length, a direction, and data aligned or 8 bytes off.
struct Problem {
  int32_t n;
  int32_t direction;
  std::size_t shift;  // 0: 16-byte aligned; 1: one double further
  auto operator<=>(const Problem&) const = default;
};

std::vector<Problem> problems_of(std::initializer_list<int32_t> lengths) {
  std::vector<Problem> problems;
  for (int32_t n : lengths)
    for (int32_t direction : {2, -2})
      for (std::size_t shift : {0, 1}) problems.push_back({n, direction, shift});
  return problems;
}

std::vector<Problem> wisdom_problems() {
  return problems_of({kWisdomLengths[0], kWisdomLengths[1], kWisdomLengths[2], kWisdomLengths[3]});
}

Values input_of(const Problem& p) {
  std::mt19937_64 generator(static_cast<unsigned>(p.n) * 4 + static_cast<unsigned>(p.direction + 2) +
                            p.shift);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Values values(2 * static_cast<std::size_t>(p.n));
  for (double& value : values) value = uniform(generator);
  return values;
}

/// Memory from fftw_malloc, so that shift alone decides the alignment.
class Buffer {
 public:
  explicit Buffer(const Problem& p)
      : base_(static_cast<double*>(fftw_malloc(sizeof(double) * (2 * static_cast<std::size_t>(p.n) + 1)))),
        data_(base_ + p.shift) {}
  ~Buffer() { fftw_free(base_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  double* data() const { return data_; }

 private:
  double* base_;
  double* data_;
};

/// What FFTW's own plan made with flags for threads threads gives on the
/// problem's input; nullopt when FFTW makes none (FFTW_WISDOM_ONLY where
/// wisdom holds no such plan). The plans asked for here never touch the data
/// while planning.
std::optional<Values> fftw_result(const Problem& p, unsigned flags, int threads = 1) {
  fftw_plan_with_nthreads(threads);
  Buffer buffer(p);
  auto* points = reinterpret_cast<fftw_complex*>(buffer.data());
  fftw_plan plan =
      fftw_plan_dft_1d(p.n, points, points, p.direction == 2 ? FFTW_FORWARD : FFTW_BACKWARD, flags);
  if (plan == nullptr) return std::nullopt;
  Values input = input_of(p);
  std::copy(input.begin(), input.end(), buffer.data());
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return Values(buffer.data(), buffer.data() + input.size());
}

std::optional<Values> wisdom_result(const Problem& p, int threads = 1) {
  return fftw_result(p, FFTW_WISDOM_ONLY | FFTW_MEASURE, threads);
}

/// realft's results of calls calls on the problem's input, in one buffer
/// (realft_threads' for more than one thread).
std::vector<Values> realft_results(const Problem& p, int calls, int threads = 1) {
  Buffer buffer(p);
  Values input = input_of(p);
  std::vector<Values> results;
  for (int call = 0; call < calls; ++call) {
    std::copy(input.begin(), input.end(), buffer.data());
    EXPECT_EQ(threads == 1 ? realft(buffer.data(), 2 * p.n, p.direction)
                           : realft_threads(buffer.data(), 2 * p.n, p.direction, threads),
              KESTRUM_OK);
    results.emplace_back(buffer.data(), buffer.data() + input.size());
  }
  return results;
}

bool same_bits(const Values& a, const Values& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

std::string describe(const Problem& p) {
  return "n=" + std::to_string(p.n) + " direction " + std::to_string(p.direction) + " shift " +
         std::to_string(p.shift);
}

/// Every call of results has the bits of want.
void expect_every_call(const std::vector<Values>& results, const Values& want, const Problem& p,
                       int first_call = 0) {
  for (std::size_t call = static_cast<std::size_t>(first_call); call < results.size(); ++call)
    ASSERT_TRUE(same_bits(results[call], want)) << describe(p) << " call " << call + 1;
}

/// FFTW_ESTIMATE's results, as a process where nothing has been imported
/// into FFTW plans them: made in a child, so that this process's planner is
/// first readied by Kestrum itself (FFTW's threads, then the wisdom), as in
/// a host's process.
std::map<Problem, Values> estimated_results(const std::vector<Problem>& problems, int threads = 1) {
  int channel[2];
  if (::pipe(channel) != 0) ADD_FAILURE() << "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    fftw_init_threads();  // as Kestrum readies its planner
    for (const Problem& p : problems) {
      Values result = *fftw_result(p, FFTW_ESTIMATE, threads);
      const char* bytes = reinterpret_cast<const char*>(result.data());
      for (std::size_t left = result.size() * sizeof(double); left > 0;) {
        const ssize_t wrote = ::write(channel[1], bytes, left);
        if (wrote <= 0) ::_exit(1);
        bytes += wrote, left -= static_cast<std::size_t>(wrote);
      }
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::map<Problem, Values> results;
  for (const Problem& p : problems) {
    Values result(2 * static_cast<std::size_t>(p.n));
    char* bytes = reinterpret_cast<char*>(result.data());
    for (std::size_t left = result.size() * sizeof(double); left > 0;) {
      const ssize_t got = ::read(channel[0], bytes, left);
      if (got <= 0) break;
      bytes += got, left -= static_cast<std::size_t>(got);
    }
    results[p] = result;
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the estimates' child failed";
  return results;
}

// The thread count the fixture's wisdom was made for besides one (fft-wisdom --threads 2).
constexpr int kWisdomThreads = 2;

// ORVALISX_FFT_PLANNER=estimate, with a wisdom file named: it is not imported,
// and every call runs FFTW_ESTIMATE's plan.
TEST(PlannerEstimate, EveryCallRunsTheEstimatedPlanAndWisdomIsIgnored) {
  std::vector<Problem> problems = problems_of({kWisdomLengths[0], kWisdomLengths[1], kUnplannedLength});
  std::map<Problem, Values> estimated = estimated_results(problems);
  for (const Problem& p : problems) {
    expect_every_call(realft_results(p, kCalls), estimated[p], p);
    EXPECT_FALSE(wisdom_result(p)) << describe(p) << ": wisdom was imported";
  }
  EXPECT_EQ(realft_wisdom_file(), KESTRUM_WISDOM_NOT_READ);
}

// The default policy with the fixture's wisdom file: a length with wisdom runs
// wisdom's plan from its first call, the others FFTW_ESTIMATE's, and nothing
// changes over the first 100 calls.
class PlannerWisdom : public ::testing::Test {
 protected:
  /// FFTW_ESTIMATE's results of every problem at one thread and at
  /// kWisdomThreads, made before the suite's first transform imports the
  /// wisdom (which FFTW_ESTIMATE plans would use from then on).
  static void SetUpTestSuite() {
    std::vector<Problem> problems = wisdom_problems();
    std::vector<Problem> unplanned = problems_of({kUnplannedLength});
    problems.insert(problems.end(), unplanned.begin(), unplanned.end());
    status_before_ = realft_wisdom_file();
    estimated_ = new std::map<Problem, Values>(estimated_results(problems));
    estimated_threads_ = new std::map<Problem, Values>(estimated_results(problems, kWisdomThreads));
  }
  static inline int32_t status_before_;
  static inline std::map<Problem, Values>* estimated_;
  static inline std::map<Problem, Values>* estimated_threads_;
};

TEST_F(PlannerWisdom, WisdomLengthsRunTheWisdomPlanFromTheFirstCall) {
  std::vector<Problem> unplanned = problems_of({kUnplannedLength});
  std::map<Problem, Values>& estimated = *estimated_;
  EXPECT_EQ(status_before_, KESTRUM_WISDOM_NOT_READ) << "before the first transform";
  int differing = 0;  // problems where wisdom's plan rounds unlike the estimated one
  for (const Problem& p : wisdom_problems()) {
    std::vector<Values> results = realft_results(p, kCalls);
    std::optional<Values> from_wisdom = wisdom_result(p);
    ASSERT_TRUE(from_wisdom) << describe(p) << ": no wisdom imported for it";
    expect_every_call(results, *from_wisdom, p);
    differing += !same_bits(*from_wisdom, estimated[p]);
  }
  // Otherwise the calls above could not tell a wisdom plan from an estimated one.
  EXPECT_GT(differing, 0) << "wisdom's plans round like the estimated ones for every problem";
  for (const Problem& p : unplanned) {
    expect_every_call(realft_results(p, kCalls), estimated[p], p);
    EXPECT_FALSE(wisdom_result(p)) << describe(p);
  }
  EXPECT_EQ(realft_wisdom_file(), KESTRUM_WISDOM_IMPORTED);
}

// The same for threaded plans: wisdom made by fft-wisdom --threads is taken
// (it is imported after FFTW's threads are initialised), and a threaded length
// it holds runs its measured plan from the first call; one it does not hold
// runs FFTW's threaded estimate, as without the file.
TEST_F(PlannerWisdom, ThreadedWisdomLengthsRunTheWisdomPlanFromTheFirstCall) {
  // On one allowed core Kestrum's threaded calls run realft's one-thread plans.
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  const std::vector<Problem> unplanned = problems_of({kUnplannedLength});
  std::map<Problem, Values>& estimated = *estimated_threads_;
  int differing = 0;
  for (const Problem& p : wisdom_problems()) {
    std::vector<Values> results = realft_results(p, kCalls, kWisdomThreads);
    std::optional<Values> from_wisdom = wisdom_result(p, kWisdomThreads);
    ASSERT_TRUE(from_wisdom) << describe(p) << ": no threaded wisdom imported for it";
    expect_every_call(results, *from_wisdom, p);
    differing += !same_bits(*from_wisdom, estimated[p]);
  }
  EXPECT_GT(differing, 0) << "wisdom's threaded plans round like the estimated ones for every problem";
  for (const Problem& p : unplanned) {
    expect_every_call(realft_results(p, kCalls, kWisdomThreads), estimated[p], p);
    EXPECT_FALSE(wisdom_result(p, kWisdomThreads)) << describe(p);
  }
}

// A missing file, a directory or a file FFTW refuses: the transforms work,
// on estimated plans, and FFTW's wisdom stays empty.
TEST(PlannerBadWisdom, TransformsRunOnEstimatedPlans) {
  std::vector<Problem> problems = problems_of({kWisdomLengths[0], kUnplannedLength});
  std::map<Problem, Values> estimated = estimated_results(problems);
  for (const Problem& p : problems) {
    expect_every_call(realft_results(p, kCalls), estimated[p], p);
    EXPECT_FALSE(wisdom_result(p)) << describe(p);
  }
  // CTest says which status the file gives: FFTW refused it, or it was never read.
  const char* expected = std::getenv("KESTRUM_WISDOM_EXPECTED");
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(realft_wisdom_file(), std::atoi(expected));
}

// ORVALISX_FFT_PLANNER=measure with the wisdom file: lengths with wisdom run
// its plan throughout; another length runs the estimated plan for 15 calls,
// and from the 16th the plan measured then, whose wisdom FFTW now holds.
TEST(PlannerMeasure, AnEstimatedLengthSwitchesOnceAtTheSixteenthCall) {
  std::vector<Problem> unplanned{{kUnplannedLength, 2, 0}, {kUnplannedLength, -2, 1}};
  std::map<Problem, Values> estimated = estimated_results(unplanned);
  for (const Problem& p : problems_of({kWisdomLengths[0]})) {
    std::vector<Values> results = realft_results(p, kCalls);
    std::optional<Values> from_wisdom = wisdom_result(p);
    ASSERT_TRUE(from_wisdom) << describe(p);
    expect_every_call(results, *from_wisdom, p);
  }
  for (const Problem& p : unplanned) {
    Buffer buffer(p);
    Values input = input_of(p);
    std::vector<Values> results;
    for (int call = 1; call <= kCalls; ++call) {
      std::copy(input.begin(), input.end(), buffer.data());
      ASSERT_EQ(realft(buffer.data(), 2 * p.n, p.direction), KESTRUM_OK);
      results.emplace_back(buffer.data(), buffer.data() + input.size());
      // FFTW holds a measured plan for the problem from the 16th call on, not before.
      if (call == 15 || call == 16) {
        EXPECT_EQ(wisdom_result(p).has_value(), call == 16) << describe(p) << " after call " << call;
      }
    }
    for (int call = 0; call < 15; ++call)
      ASSERT_TRUE(same_bits(results[call], estimated[p])) << describe(p) << " call " << call + 1;
    std::optional<Values> measured = wisdom_result(p);
    ASSERT_TRUE(measured) << describe(p) << ": not measured";
    expect_every_call(results, *measured, p, 15);
  }
}

// A wisdom file made for one thread only (fft-wisdom without --threads)
// holds measured plans for the lengths and for the smaller problems FFTW
// split them into, but none for a thread count above one: every threaded
// transform, of those lengths and another, runs FFTW's threaded estimate as
// without the file (the bits of the plan made where nothing was imported),
// while one thread takes the measured plans.
TEST(PlannerOneThreadWisdom, ThreadedTransformsRunThePlansMadeWithoutTheFile) {
  std::vector<Problem> problems = wisdom_problems();
  const std::vector<Problem> unplanned = problems_of({kUnplannedLength});
  problems.insert(problems.end(), unplanned.begin(), unplanned.end());
  std::map<Problem, Values> estimated = estimated_results(problems, kWisdomThreads);
  // On one allowed core Kestrum's threaded calls run realft's one-thread plans.
  const bool threads_run = orvalisx::testing::allowed_cores() >= 2;
  for (const Problem& p : problems) {
    const std::vector<Values> results = realft_results(p, kCalls, kWisdomThreads);
    if (threads_run) expect_every_call(results, estimated[p], p);
    EXPECT_FALSE(wisdom_result(p, kWisdomThreads)) << describe(p) << ": threaded wisdom in a one-thread file";
  }
  for (const Problem& p : wisdom_problems()) EXPECT_TRUE(wisdom_result(p)) << describe(p) << ": not imported";
  EXPECT_EQ(realft_wisdom_file(), KESTRUM_WISDOM_IMPORTED);
}

}  // namespace
