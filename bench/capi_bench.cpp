// The cost of the C interface: the same members called through it and directly.
#include <benchmark/benchmark.h>
#include <orvalisx.h>

#include <cmath>
#include <vector>

#include "orvalisx/rootx.hpp"
#include "orvalisx/sortx.hpp"

namespace {

// A short vector sort: the member's own work is small, so the wrapper shows.
void BM_VectorSort8_CApi(benchmark::State& state) {
  ox_sortx* sorter = nullptr;
  ox_sortx_create(nullptr, &sorter);
  double data[8];
  int16_t result = 0;
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) data[i] = 8 - i;
    ox_sortx_VectorSort_Double(sorter, data, 8, &result);
    benchmark::DoNotOptimize(data);
  }
  ox_sortx_destroy(sorter);
}
BENCHMARK(BM_VectorSort8_CApi);

void BM_VectorSort8_Cpp(benchmark::State& state) {
  orvalisx::SortX sorter;
  sorter.InitNew();
  double data[8];
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) data[i] = 8 - i;
    benchmark::DoNotOptimize(sorter.VectorSort_Double(data[0], 8));
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_VectorSort8_Cpp);

// A root search: each evaluation of the host function crosses the interface twice.
struct Cubic {
  ox_rootx* root;
};

void cubic(void* ctx) {
  auto* c = static_cast<Cubic*>(ctx);
  double x = 0.0;
  ox_rootx_get_xx(c->root, &x);
  ox_rootx_set_yy(c->root, x * x * x - 2.0);
}

void BM_Rootfind_CApi(benchmark::State& state) {
  Cubic c{nullptr};
  ox_rootx_create(nullptr, &c.root);
  double x = 0.0, y = 0.0;
  int32_t status = 0;
  for (auto _ : state) {
    ox_rootx_rootfind(c.root, 0.0, 2.0, 1e-12, &x, &y, cubic, &c, &status);
    benchmark::DoNotOptimize(x);
  }
  ox_rootx_destroy(c.root);
}
BENCHMARK(BM_Rootfind_CApi);

void BM_Rootfind_Cpp(benchmark::State& state) {
  orvalisx::RootX root;
  root.InitNew();
  orvalisx::UserFunc function = [&] {
    double x = root.xx();
    root.yy(x * x * x - 2.0);
  };
  double x = 0.0, y = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(root.rootfind(0.0, 2.0, 1e-12, x, y, function));
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_Rootfind_Cpp);

}  // namespace
