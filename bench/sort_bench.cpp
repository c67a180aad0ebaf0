// SortX vector and column sorts beside vqsort, pdqsort, spreadsort, std::sort and std::stable_sort on the
// same values.
//
// Every benchmark times only the sort of each iteration (manual time); the
// copy of the input into the working vector is left out. Besides the mean
// time, "first" is the first iteration's time and "worst" the slowest one's.
#include <benchmark/benchmark.h>
#include <hwy/contrib/sort/vqsort.h>

#include <algorithm>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spreadsort/spreadsort.hpp>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "orvalisx/sortx.hpp"

namespace {

using namespace orvalisx;

enum class Input { Random, TwoValued, FewUnique16, FewUnique256, Sawtooth, OrganPipe, Sorted, Reversed };

template <class T>
T random_key(std::mt19937_64& rng) {
  if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(std::normal_distribution<double>(0, 1e3)(rng));
  else
    return static_cast<T>(rng());
}

template <class T>
std::vector<T> make_input(std::size_t n, Input kind) {
  std::mt19937_64 rng(42);
  std::vector<T> v(n);
  if (kind == Input::TwoValued || kind == Input::FewUnique16 || kind == Input::FewUnique256) {
    std::vector<T> pool(kind == Input::TwoValued ? 2 : kind == Input::FewUnique16 ? 16 : 256);
    for (T& x : pool) x = random_key<T>(rng);
    for (T& x : v) x = pool[rng() % pool.size()];
    return v;
  }
  for (T& x : v) x = random_key<T>(rng);
  switch (kind) {
    case Input::Sawtooth:  // ascending runs of 1000 keys
      for (std::size_t i = 0; i < n; i += 1000) std::sort(v.begin() + i, v.begin() + std::min(n, i + 1000));
      break;
    case Input::OrganPipe:
      std::sort(v.begin(), v.begin() + n / 2);
      std::sort(v.begin() + n / 2, v.end(), std::greater<T>());
      break;
    case Input::Sorted:
      std::sort(v.begin(), v.end());
      break;
    case Input::Reversed:
      std::sort(v.begin(), v.end(), std::greater<T>());
      break;
    default:
      break;
  }
  return v;
}

template <class T>
Variant vector_sort(SortX& s, std::vector<T>& v) {
  auto n = static_cast<Long>(v.size());
  if constexpr (std::is_same_v<T, Double>)
    return s.VectorSort_Double(v[0], n);
  else if constexpr (std::is_same_v<T, Single>)
    return s.VectorSort_Single(v[0], n);
  else if constexpr (std::is_same_v<T, Long>)
    return s.VectorSort_Long(v[0], n);
  else
    return s.VectorSort_Integer(v[0], n);
}

/// A plain counting sort of 16-bit keys, the yardstick for VectorSort_Integer.
void counting_sort(std::vector<Integer>& v, std::vector<std::uint32_t>& counts) {
  std::fill(counts.begin(), counts.end(), 0u);
  for (Integer x : v) ++counts[static_cast<std::uint16_t>(x - INT16_MIN)];
  auto out = v.begin();
  for (std::size_t k = 0; k < counts.size(); ++k)
    out = std::fill_n(out, counts[k], static_cast<Integer>(int(k) + INT16_MIN));
}

enum class Method { SortX, VQSort, PdqSort, SpreadSort, StdSort, StdStableSort, CountingSort };

/// What each method needs besides the keys.
struct Sorters {
  SortX sortx;
  hwy::Sorter vqsort;
  std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(65536);
  Sorters() { sortx.InitNew(); }
};

template <Method kMethod, class T>
void sort_with(Sorters& sorters, std::vector<T>& work) {
  if constexpr (kMethod == Method::SortX)
    benchmark::DoNotOptimize(vector_sort(sorters.sortx, work));
  else if constexpr (kMethod == Method::VQSort)
    sorters.vqsort(work.data(), work.size(), hwy::SortAscending());
  else if constexpr (kMethod == Method::PdqSort)
    boost::sort::pdqsort(work.begin(), work.end());
  else if constexpr (kMethod == Method::SpreadSort)
    boost::sort::spreadsort::spreadsort(work.begin(), work.end());
  else if constexpr (kMethod == Method::StdSort)
    std::sort(work.begin(), work.end());
  else if constexpr (kMethod == Method::StdStableSort)
    std::stable_sort(work.begin(), work.end());
  else
    counting_sort(work, sorters.counts);
}

template <class T, Input kInput, Method kMethod>
void BM_Sort(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<T> input = make_input<T>(n, kInput);
  std::vector<T> work(n);
  Sorters sorters;
  double first = -1, worst = 0;
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), work.begin());
    benchmark::ClobberMemory();
    const auto start = std::chrono::steady_clock::now();
    sort_with<kMethod>(sorters, work);
    benchmark::ClobberMemory();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (first < 0) first = seconds;
    worst = std::max(worst, seconds);
  }
  state.counters["first_us"] = first * 1e6;
  state.counters["worst_us"] = worst * 1e6;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

#define ORVALISX_SORT_ONE(T, INPUT, METHOD)           \
  BENCHMARK(BM_Sort<T, Input::INPUT, Method::METHOD>) \
      ->Name(#METHOD "_" #T "/" #INPUT)               \
      ->Arg(1000)                                     \
      ->Arg(100000)                                   \
      ->Arg(10000000)                                 \
      ->UseManualTime()                               \
      ->Unit(benchmark::kMicrosecond)

#define ORVALISX_SORT_PEERS(T, INPUT)      \
  ORVALISX_SORT_ONE(T, INPUT, SortX);      \
  ORVALISX_SORT_ONE(T, INPUT, VQSort);     \
  ORVALISX_SORT_ONE(T, INPUT, PdqSort);    \
  ORVALISX_SORT_ONE(T, INPUT, SpreadSort); \
  ORVALISX_SORT_ONE(T, INPUT, StdSort);    \
  ORVALISX_SORT_ONE(T, INPUT, StdStableSort)

#define ORVALISX_SORT_SHAPES(T)         \
  ORVALISX_SORT_PEERS(T, Random);       \
  ORVALISX_SORT_PEERS(T, TwoValued);    \
  ORVALISX_SORT_PEERS(T, FewUnique16);  \
  ORVALISX_SORT_PEERS(T, FewUnique256); \
  ORVALISX_SORT_PEERS(T, Sawtooth);     \
  ORVALISX_SORT_PEERS(T, OrganPipe);    \
  ORVALISX_SORT_PEERS(T, Sorted);       \
  ORVALISX_SORT_PEERS(T, Reversed)

// Each key type the sorts take.
#define ORVALISX_FOR_EACH_KEY_TYPE(M) \
  M(Double);                          \
  M(Single);                          \
  M(Long);                            \
  M(Integer)

ORVALISX_FOR_EACH_KEY_TYPE(ORVALISX_SORT_SHAPES);
ORVALISX_SORT_ONE(Integer, Random, CountingSort);
ORVALISX_SORT_ONE(Integer, TwoValued, CountingSort);
ORVALISX_SORT_ONE(Integer, FewUnique16, CountingSort);
ORVALISX_SORT_ONE(Integer, Sawtooth, CountingSort);

// Small n: the fixed cost of a call beside std::sort's. Timed as a whole
// (the copy of the input included, the same for every method), because
// reading the clock twice per iteration would cost more than these sorts.
template <class T, Method kMethod>
void BM_SmallSort(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<T> input = make_input<T>(n, Input::Random);
  std::vector<T> work(n);
  Sorters sorters;
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), work.begin());
    sort_with<kMethod>(sorters, work);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
#define ORVALISX_SMALL_ONE(T, METHOD)        \
  BENCHMARK(BM_SmallSort<T, Method::METHOD>) \
      ->Name(#METHOD "_" #T "/Small")        \
      ->Arg(8)                               \
      ->Arg(64)                              \
      ->Arg(256)                             \
      ->Arg(1000)                            \
      ->Unit(benchmark::kNanosecond)
#define ORVALISX_SMALL(T)         \
  ORVALISX_SMALL_ONE(T, SortX);   \
  ORVALISX_SMALL_ONE(T, PdqSort); \
  ORVALISX_SMALL_ONE(T, StdSort)
ORVALISX_FOR_EACH_KEY_TYPE(ORVALISX_SMALL);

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
  auto at = [&](std::size_t r, std::size_t c) -> T& {
    return table[row_major ? r * cols + c : c * (rows + 1) + r];
  };
  for (std::size_t r = 0; r < rows; ++r) {
    at(r, 0) = keys[r];
    for (std::size_t c = 1; c < cols; ++c) at(r, c) = static_cast<T>(rng() % 1000);
  }
  return table;
}

template <class T>
Long column_sort(SortX& s, std::vector<T>& table, Long rows, Long cols) {
  if constexpr (std::is_same_v<T, Double>)
    return s.ColumnSort_Double(table[0], rows, cols, 0);
  else
    return s.ColumnSort_Long(table[0], rows, cols, 0);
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
    for (std::size_t r = 0; r < rows; ++r) std::copy_n(&copy[order[r] * cols], cols, &table[r * cols]);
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
    benchmark::ClobberMemory();
    const auto start = std::chrono::steady_clock::now();
    if constexpr (kBaseline)
      stable_sort_rows(work, copy, order, rows, cols, kRowMajor);
    else
      benchmark::DoNotOptimize(column_sort(sorter, work, static_cast<Long>(rows), static_cast<Long>(cols)));
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}

#define ORVALISX_COLUMN_BENCH(T, INPUT, LAYOUT, ROW_MAJOR)    \
  BENCHMARK(BM_ColumnSort<T, Input::INPUT, ROW_MAJOR, false>) \
      ->Name("ColumnSort_" #T "/" #LAYOUT "/" #INPUT)         \
      ->Args({1000000, 4})                                    \
      ->Args({10000, 100})                                    \
      ->UseManualTime()                                       \
      ->Unit(benchmark::kMillisecond);                        \
  BENCHMARK(BM_ColumnSort<T, Input::INPUT, ROW_MAJOR, true>)  \
      ->Name("stable_sort_rows_" #T "/" #LAYOUT "/" #INPUT)   \
      ->Args({1000000, 4})                                    \
      ->Args({10000, 100})                                    \
      ->UseManualTime()                                       \
      ->Unit(benchmark::kMillisecond)

ORVALISX_COLUMN_BENCH(Double, Random, C, true);
ORVALISX_COLUMN_BENCH(Double, Random, Basic, false);
ORVALISX_COLUMN_BENCH(Long, Random, C, true);
ORVALISX_COLUMN_BENCH(Long, Random, Basic, false);
ORVALISX_COLUMN_BENCH(Double, FewUnique16, C, true);
ORVALISX_COLUMN_BENCH(Double, Reversed, C, true);
ORVALISX_COLUMN_BENCH(Long, Reversed, Basic, false);

}  // namespace
