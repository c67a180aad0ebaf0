// The layout switch: set through any component, read by every component of the thread, and only there.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

#include "orvalisx/fftx.hpp"
#include "orvalisx/kalmanftx.hpp"
#include "orvalisx/leastsqx.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sortx.hpp"

namespace orvalisx {
namespace {

/// One prediction step (no measurements) of x = (1, 2) with the matrix
/// memory {1, 1, 0, 1, 0, 0}: row-major it is [[1, 1], [0, 1]], giving (3, 2);
/// column-major with a spare row it is [[1, 1], [1, 0]], giving (3, 1).
std::array<Double, 2> predicted_state() {
  KalmanFtX kalman;
  const std::array<Double, 6> phi{1, 1, 0, 1, 0, 0};
  std::array<Double, 6> p{}, q{};
  std::array<Double, 2> x{1, 2};
  const Double unused = 0.0;
  kalman.Kalman(unused, unused, x[0], p[0], unused, q[0], phi[0], 2, 0);
  return x;
}

TEST(LayoutSwitch, OneComponentSetsItForEveryComponentOfTheThread) {
  const std::function<void(Boolean)> setters[] = {
      [](Boolean v) { FFTX().is_c_code(v); },
      [](Boolean v) { LeastSqX().is_c_code(v); },
      [](Boolean v) { SortX().is_c_code(v); },
      [](Boolean v) { SigProcX().is_c_code(v); },
      [](Boolean v) { KalmanFtX().is_c_code(v); },
  };
  for (const auto& set : setters) {
    set(True);
    EXPECT_EQ(predicted_state(), (std::array<Double, 2>{3, 2}));
    std::array<Double, 2> elsewhere{};
    std::thread([&] { elsewhere = predicted_state(); }).join();
    EXPECT_EQ(elsewhere, (std::array<Double, 2>{3, 1})) << "another thread keeps its own switch";
    set(False);
    EXPECT_EQ(predicted_state(), (std::array<Double, 2>{3, 1}));
  }
}

}  // namespace
}  // namespace orvalisx
