// KalmanFtX's calls of matrix_invert, seen through a stand-in library in a fresh process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "orvalisx/error.hpp"
#include "orvalisx/kalmanftx.hpp"

namespace {

using namespace orvalisx;

/// The orders of every matrix_invert call the stand-in library has seen.
std::vector<int32_t> orders_seen() {
  void* library = ::dlopen(KALMAN_COUNTING_KESTRUM, RTLD_NOW | RTLD_LOCAL);
  auto calls = library ? reinterpret_cast<int32_t (*)(int32_t*, int32_t)>(::dlsym(library, "counting_kestrum_calls"))
                       : nullptr;
  if (calls == nullptr) return {-1000};
  std::vector<int32_t> orders(64);
  orders.resize(static_cast<std::size_t>(calls(orders.data(), 64)));
  return orders;
}

/// Runs in the child: exits 0 when the calls are as expected, else says why.
[[noreturn]] void step_with_counting_library() {
  ::setenv("ORVALISX_KESTRUM", KALMAN_COUNTING_KESTRUM, 1);
  KalmanFtX kalman;
  std::vector<double> a(64, 1.0), x(4, 1.0), p(16, 1.0);
  auto fail = [](const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
  };
  // No measurements: still one call, with order 0.
  kalman.Kalman(a[0], a[0], x[0], p[0], a[0], a[0], a[0], 2, 0);
  if (orders_seen() != std::vector<int32_t>{0}) fail("Nm = 0 did not call matrix_invert once with order 0");
  // 21 measurements: refused before the library.
  try {
    std::vector<double> big(22 * 22, 0.0);
    kalman.Kalman(big[0], big[0], x[0], p[0], big[0], a[0], a[0], 1, 21);
    fail("Nm = 21 was accepted");
  } catch (const RuntimeError& e) {
    if (e.number() != err::subscript) fail("Nm = 21 raised an error other than 9");
  }
  if (orders_seen() != std::vector<int32_t>{0}) fail("Nm = 21 reached matrix_invert");
  // No states: R is still inverted, with order Nm.
  kalman.Kalman(a[0], a[0], x[0], p[0], a[0], a[0], a[0], 0, 3);
  if (orders_seen() != std::vector<int32_t>{0, 3}) fail("Ns = 0 did not invert R with order Nm");
  std::exit(0);
}

TEST(KalmanFtXLibraryCalls, OrderZeroStillCallsTheLibraryAndTwentyOneNeverDoes) {
  // A fresh process, so that the binding opens the stand-in rather than the library already open here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(step_with_counting_library(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
