// SortX vector sorts beside std::sort and std::stable_sort on the same values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "orvalisx/sortx.hpp"

namespace {

using namespace orvalisx;

enum class Input { Random, Reversed };

template <class T>
std::vector<T> make_input(std::size_t n, Input kind) {
  std::mt19937_64 rng(42);
  std::vector<T> v(n);
  for (auto& x : v) {
    if constexpr (std::is_floating_point_v<T>) x = static_cast<T>(std::normal_distribution<double>(0, 1e3)(rng));
    else x = static_cast<T>(rng());
  }
  if (kind == Input::Reversed) std::sort(v.begin(), v.end(), std::greater<T>());
  return v;
}

template <class T>
Variant vector_sort(SortX& s, std::vector<T>& v) {
  auto n = static_cast<Long>(v.size());
  if constexpr (std::is_same_v<T, Double>) return s.VectorSort_Double(v[0], n);
  else if constexpr (std::is_same_v<T, Single>) return s.VectorSort_Single(v[0], n);
  else if constexpr (std::is_same_v<T, Long>) return s.VectorSort_Long(v[0], n);
  else return s.VectorSort_Integer(v[0], n);
}

enum class Method { SortX, StdSort, StdStableSort };

// Every method copies the input into the working vector each iteration.
template <class T, Input kInput, Method kMethod>
void BM_Sort(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<T> input = make_input<T>(n, kInput);
  std::vector<T> work(n);
  SortX sorter;
  sorter.InitNew();
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), work.begin());
    if constexpr (kMethod == Method::SortX) benchmark::DoNotOptimize(vector_sort(sorter, work));
    else if constexpr (kMethod == Method::StdSort) std::sort(work.begin(), work.end());
    else std::stable_sort(work.begin(), work.end());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

#define ORVALISX_SORT_BENCH(T, INPUT)                                                     \
  BENCHMARK(BM_Sort<T, Input::INPUT, Method::SortX>)                                      \
      ->Name("VectorSort_" #T "/" #INPUT)->RangeMultiplier(100)->Range(1000, 10000000)    \
      ->Unit(benchmark::kMicrosecond);                                                    \
  BENCHMARK(BM_Sort<T, Input::INPUT, Method::StdSort>)                                    \
      ->Name("std_sort_" #T "/" #INPUT)->RangeMultiplier(100)->Range(1000, 10000000)      \
      ->Unit(benchmark::kMicrosecond);                                                    \
  BENCHMARK(BM_Sort<T, Input::INPUT, Method::StdStableSort>)                              \
      ->Name("std_stable_sort_" #T "/" #INPUT)->RangeMultiplier(100)->Range(1000, 10000000) \
      ->Unit(benchmark::kMicrosecond)

ORVALISX_SORT_BENCH(Double, Random);
ORVALISX_SORT_BENCH(Double, Reversed);
ORVALISX_SORT_BENCH(Single, Random);
ORVALISX_SORT_BENCH(Single, Reversed);
ORVALISX_SORT_BENCH(Long, Random);
ORVALISX_SORT_BENCH(Long, Reversed);
ORVALISX_SORT_BENCH(Integer, Random);
ORVALISX_SORT_BENCH(Integer, Reversed);

}  // namespace
