// KalmanFtX::Kalman beside the same step written with Eigen dynamic-size matrices, on the same data.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <limits>
#include <random>
#include <vector>

#include "orvalisx/kalmanftx.hpp"

namespace {

using namespace orvalisx;
using Eigen::MatrixXd;
using Eigen::VectorXd;

/// A stable, well-conditioned filter of ns states and nm measurements.
struct Problem {
  Problem(int ns, int nm) : ns(ns), nm(nm) {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> normal;
    auto random = [&](int rows, int cols) {
      MatrixXd m(rows, cols);
      for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) m(i, j) = normal(rng);
      return m;
    };
    auto spd = [&](int n, double floor) -> MatrixXd {
      MatrixXd m = random(n, n);
      return m * m.transpose() / n + floor * MatrixXd::Identity(n, n);
    };
    phi = MatrixXd::Identity(ns, ns) + 0.1 * random(ns, ns) / ns;
    q = spd(ns, 0.01);
    h = random(nm, ns) / ns;
    r = spd(nm, 0.1);
    p = spd(ns, 0.5);
    x = random(ns, 1);
    z = random(nm, 1);
  }
  int ns, nm;
  MatrixXd phi, q, h, r, p;
  VectorXd x, z;
};

/// The caller's arrays of a C host: row-major with counts as dimensions.
std::vector<double> row_major(const MatrixXd& m) {
  std::vector<double> out;
  for (int i = 0; i < m.rows(); ++i)
    for (int j = 0; j < m.cols(); ++j) out.push_back(m(i, j));
  if (out.empty()) out.push_back(0.0);
  return out;
}

/// The caller's arrays of a Basic host: column-major, rows + 1 elements per column.
std::vector<double> column_major(const MatrixXd& m) {
  std::vector<double> out(static_cast<std::size_t>((m.rows() + 1) * (m.cols() + 1)), 0.0);
  for (int j = 0; j < m.cols(); ++j)
    for (int i = 0; i < m.rows(); ++i) out[static_cast<std::size_t>((m.rows() + 1) * j + i)] = m(i, j);
  return out;
}

template <bool kCLayout>
void BM_Kalman_KalmanFtX(benchmark::State& state) {
  const Problem pr(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto layout = [](const MatrixXd& m) { return kCLayout ? row_major(m) : column_major(m); };
  std::vector<double> z = row_major(pr.z), x = row_major(pr.x), r = layout(pr.r), p = layout(pr.p),
                      h = layout(pr.h), q = layout(pr.q), phi = layout(pr.phi);
  KalmanFtX kalman;
  kalman.is_c_code(kCLayout ? True : False);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kalman.Kalman(z[0], r[0], x[0], p[0], h[0], q[0], phi[0], pr.ns, pr.nm));
    benchmark::ClobberMemory();
  }
  kalman.is_c_code(False);
}

/// The slowest way through a step that succeeds: a NaN measurement passes
/// through quietly, so x comes out NaN, the run judged by its values gives
/// way, and the step is run again with the flag tests after each routine.
void BM_Kalman_KalmanFtX_NaN_measurement(benchmark::State& state) {
  const Problem pr(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<double> z = row_major(pr.z), x = row_major(pr.x), r = row_major(pr.r), p = row_major(pr.p),
                      h = row_major(pr.h), q = row_major(pr.q), phi = row_major(pr.phi);
  z[0] = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x0 = x, p0 = p;
  KalmanFtX kalman;
  kalman.is_c_code(True);
  for (auto _ : state) {
    x = x0;  // the NaN would otherwise stay in x and P
    p = p0;
    benchmark::DoNotOptimize(kalman.Kalman(z[0], r[0], x[0], p[0], h[0], q[0], phi[0], pr.ns, pr.nm));
    benchmark::ClobberMemory();
  }
  kalman.is_c_code(False);
}

void BM_Kalman_Eigen(benchmark::State& state) {
  const Problem pr(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  MatrixXd p = pr.p;
  VectorXd x = pr.x;
  const MatrixXd identity = MatrixXd::Identity(pr.ns, pr.ns);
  for (auto _ : state) {
    p = pr.phi * p * pr.phi.transpose() + pr.q;
    x = pr.phi * x;
    const MatrixXd pht = p * pr.h.transpose();
    const MatrixXd k = pht * (pr.h * pht + pr.r).inverse();
    p = (identity - k * pr.h) * p;
    x += k * (pr.z - pr.h * x);
    benchmark::DoNotOptimize(p.data());
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"Ns", "Nm"})->Args({4, 2})->Args({20, 20})->Args({100, 20});
}

BENCHMARK(BM_Kalman_KalmanFtX<true>)->Name("Kalman_KalmanFtX_C")->Apply(sizes);
BENCHMARK(BM_Kalman_KalmanFtX<false>)->Name("Kalman_KalmanFtX_Basic")->Apply(sizes);
BENCHMARK(BM_Kalman_Eigen)->Name("Kalman_Eigen")->Apply(sizes);
BENCHMARK(BM_Kalman_KalmanFtX_NaN_measurement)->Name("Kalman_KalmanFtX_C_NaN_measurement_two_runs")->Apply(sizes);

}  // namespace
