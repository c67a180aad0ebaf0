// SortX vector and column sorts beside std::sort / std::stable_sort on the same values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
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
      ->Name("VectorSort_" #T "/" #INPUT)->Arg(1000)->Arg(100000)->Arg(10000000)    \
      ->Unit(benchmark::kMicrosecond);                                                    \
  BENCHMARK(BM_Sort<T, Input::INPUT, Method::StdSort>)                                    \
      ->Name("std_sort_" #T "/" #INPUT)->Arg(1000)->Arg(100000)->Arg(10000000)      \
      ->Unit(benchmark::kMicrosecond);                                                    \
  BENCHMARK(BM_Sort<T, Input::INPUT, Method::StdStableSort>)                              \
      ->Name("std_stable_sort_" #T "/" #INPUT)->Arg(1000)->Arg(100000)->Arg(10000000) \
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

namespace {

using namespace orvalisx;

/// A random table in the given layout (row-major: rows x cols; column-major:
/// cols columns of rows + 1 elements), keys in column 0.
template <class T>
std::vector<T> make_table(std::size_t rows, std::size_t cols, bool row_major, Input kind) {
  std::vector<T> keys = make_input<T>(rows, kind);
  std::mt19937_64 rng(7);
  std::vector<T> table(row_major ? rows * cols : (rows + 1) * cols);
  auto at = [&](std::size_t r, std::size_t c) -> T& { return table[row_major ? r * cols + c : c * (rows + 1) + r]; };
  for (std::size_t r = 0; r < rows; ++r) {
    at(r, 0) = keys[r];
    for (std::size_t c = 1; c < cols; ++c) at(r, c) = static_cast<T>(rng() % 1000);
  }
  return table;
}

template <class T>
Long column_sort(SortX& s, std::vector<T>& table, Long rows, Long cols) {
  if constexpr (std::is_same_v<T, Double>) return s.ColumnSort_Double(table[0], rows, cols, 0);
  else return s.ColumnSort_Long(table[0], rows, cols, 0);
}

/// The baseline: std::stable_sort of row indices by the key column, then the
/// same gather from a copy of the table, in the layout's order.
template <class T>
void stable_sort_rows(std::vector<T>& table, std::vector<T>& copy, std::vector<std::size_t>& order,
                      std::size_t rows, std::size_t cols, bool row_major) {
  std::copy(table.begin(), table.end(), copy.begin());
  const std::size_t stride = row_major ? cols : 1;
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return copy[a * stride] < copy[b * stride]; });
  if (row_major) {
    for (std::size_t r = 0; r < rows; ++r)
      std::copy_n(&copy[order[r] * cols], cols, &table[r * cols]);
  } else {
    for (std::size_t c = 0; c < cols; ++c)
      for (std::size_t r = 0; r < rows; ++r) table[c * (rows + 1) + r] = copy[c * (rows + 1) + order[r]];
  }
}

template <class T, Input kInput, bool kRowMajor, bool kBaseline>
void BM_ColumnSort(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0)), cols = static_cast<std::size_t>(state.range(1));
  const std::vector<T> input = make_table<T>(rows, cols, kRowMajor, kInput);
  std::vector<T> work(input.size()), copy(input.size());
  std::vector<std::size_t> order(rows);
  SortX sorter;
  sorter.InitNew();
  sorter.is_c_code(kRowMajor ? True : False);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), work.begin());
    if constexpr (kBaseline) stable_sort_rows(work, copy, order, rows, cols, kRowMajor);
    else benchmark::DoNotOptimize(column_sort(sorter, work, static_cast<Long>(rows), static_cast<Long>(cols)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}

#define ORVALISX_COLUMN_BENCH(T, INPUT, LAYOUT, ROW_MAJOR)                                      \
  BENCHMARK(BM_ColumnSort<T, Input::INPUT, ROW_MAJOR, false>)                                   \
      ->Name("ColumnSort_" #T "/" #LAYOUT "/" #INPUT)->Args({1000000, 4})->Args({10000, 100})   \
      ->Unit(benchmark::kMillisecond);                                                          \
  BENCHMARK(BM_ColumnSort<T, Input::INPUT, ROW_MAJOR, true>)                                    \
      ->Name("stable_sort_rows_" #T "/" #LAYOUT "/" #INPUT)->Args({1000000, 4})->Args({10000, 100}) \
      ->Unit(benchmark::kMillisecond)

ORVALISX_COLUMN_BENCH(Double, Random, C, true);
ORVALISX_COLUMN_BENCH(Double, Random, Basic, false);
ORVALISX_COLUMN_BENCH(Long, Random, C, true);
ORVALISX_COLUMN_BENCH(Long, Random, Basic, false);
ORVALISX_COLUMN_BENCH(Double, Reversed, C, true);
ORVALISX_COLUMN_BENCH(Long, Reversed, Basic, false);

}  // namespace
