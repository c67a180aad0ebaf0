// Memory running out where FFTW would take it (RLIMIT_AS a little above what the process uses): no abort.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "kestrum.h"
#include "orvalisx/error.hpp"
#include "orvalisx/fftx.hpp"
#include "orvalisx/threads.hpp"
#include "testing/child_process.hpp"
#include "testing/random_values.hpp"

namespace orvalisx {
namespace {

using testing::require;

/// The address space this process uses now, in bytes.
rlim_t address_space_used() {
  long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(93);
  std::fclose(statm);
  return static_cast<rlim_t>(pages) * 4096;
}

enum class Call { FFT, IFFT, CFFT, ICFFT };

/// What the limit leaves a transform: its memory, or too little.
enum class Room { enough, too_little };

struct Case {
  Call call;
  Long points;
  Long threads;
  int headroom_mb;       // address space left beside what the process uses
  Room room;             // whether the transform's memory can be had there
  int calls_before = 0;  // calls of the same transform before the limit, which make its plan
  const char* policy = "wisdom";
};

/// In a child: the transform of c under the limit; exits 0 when it either
/// succeeded (as c.room says) or failed with realft's -4 or error 7 and the
/// data exactly as it was.
[[noreturn]] void exit_after_transform_under_limit(const Case& c) {
  const std::vector<Double> input = testing::random_values(2 * static_cast<std::size_t>(c.points), 3);
  std::vector<Double> data = input;
  ::setenv("ORVALISX_FFT_PLANNER", c.policy, 1);
  FFTX fft;
  fft.InitNew();
  Double warm[4] = {1, 0, 0, 0};
  require(fft.FFT(warm[0], 2) == 0, 10, "the library does not load");  // libkestrum opened before the limit
  set_max_threads(c.threads);
  for (int call = 0; call < c.calls_before; ++call) {
    std::vector<Double> planned = input;
    require(fft.FFT(std::span(planned), c.points) == 0, 16, "a transform before the limit failed");
  }
  const std::string limited = testing::limit_this_process(
      {.address_space = address_space_used() + static_cast<rlim_t>(c.headroom_mb) * (1 << 20)});
  require(limited.empty(), 11, limited.c_str());

  Long status = 0;
  try {
    std::span<Double> real = std::span(data).first(std::size_t(c.points)),
                      imaginary = std::span(data).last(std::size_t(c.points));
    switch (c.call) {
      case Call::FFT:
        status = fft.FFT(std::span(data), c.points);
        break;
      case Call::IFFT:
        status = fft.IFFT(std::span(data), c.points);
        break;
      case Call::CFFT:
        status = fft.CFFT(real, imaginary, c.points);
        break;
      case Call::ICFFT:
        status = fft.ICFFT(real, imaginary, c.points);
        break;
    }
  } catch (const RuntimeError& e) {
    require(e.number() == err::out_of_memory, 12, e.what());
    status = 1000 + e.number();
  }
  if (c.room == Room::enough) {
    require(status == 0, 13, "a transform that fits failed");
  } else {
    require(status == KESTRUM_REALFT_NO_PLAN || status == 1000 + err::out_of_memory, 14, "no -4 nor error 7");
    require(std::memcmp(data.data(), input.data(), input.size() * sizeof(Double)) == 0, 15,
            "the data changed");
  }
  std::_Exit(0);
}

TEST(FftwMemoryRefused, TransformsFailWithTheirNumbersAndLeaveTheData) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than any such limit leaves";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  const Case cases[] = {
      // A prime: Bluestein's tables take several times the data.
      {Call::FFT, 4194301, 1, 64, Room::too_little},
      {Call::IFFT, 1000003, 1, 16, Room::too_little},
      {Call::ICFFT, 999983, 1, 24, Room::too_little},
      // More than twice the data, less than its tables take.
      {Call::FFT, 4194301, 1, 180, Room::too_little},
      // Planned before the limit: the buffers of its run are refused.
      {Call::FFT, 4194301, 1, 64, Room::too_little, 1},
      // The 16th call of a length under the measure policy would measure a plan: room for the data
      // to measure on, not for what FFTW takes to measure.
      {Call::FFT, 4194301, 1, 120, Room::too_little, 15, "measure"},
      // Threaded plans on the pool, and the pool's split transform with its working array.
      {Call::FFT, 1 << 22, 3, 40, Room::too_little},
      {Call::CFFT, 1 << 21, 3, 40, Room::too_little},
      // Room enough: they run.
      {Call::FFT, 4194301, 1, 1400, Room::enough},
      {Call::CFFT, 1 << 21, 3, 600, Room::enough},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.call) << " of " << c.points << " points on " << c.threads
                                      << " threads, " << c.headroom_mb << " MB left");
    EXPECT_EXIT(exit_after_transform_under_limit(c), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace orvalisx
