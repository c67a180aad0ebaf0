// The sorts on the worker pool: above the threshold, the same bits as straight insertion, for every pattern,
// type and layout.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "orvalisx.h"
#include "orvalisx/error.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/threads.hpp"
#include "sort/parallel_sample_sort.hpp"
#include "sort/reference_sort.hpp"
#include "testing/allowed_cores.hpp"
#include "testing/failing_allocation.hpp"

namespace orvalisx {
namespace {

using testing::random_value;
using testing::same_bits;

constexpr std::size_t kLarge = detail::sort::kParallelSortFrom + 4099;

/// The pool on (4 threads: more than this machine may have, which must not
/// matter) for one test, back to one thread after it.
class ParallelSort : public ::testing::Test {
 protected:
  void SetUp() override { set_max_threads(4); }
  void TearDown() override { set_max_threads(1); }
};

/// Straight insertion's result for long inputs: within each stretch between
/// NaNs a stable sort by operator< (ties, -0.0 and +0.0 included, in input
/// order), the NaNs where they were. Checked against straight insertion on
/// short inputs below, so that it may stand for it where that takes too long.
template <class T>
std::vector<Long> stable_stretch_order(const std::vector<T>& keys) {
  std::vector<Long> order(keys.size());
  std::iota(order.begin(), order.end(), Long{0});
  auto begin = order.begin();
  for (auto it = order.begin(); it != order.end(); ++it) {
    if (keys[*it] != keys[*it]) {
      std::stable_sort(begin, it, [&](Long a, Long b) { return keys[a] < keys[b]; });
      begin = it + 1;
    }
  }
  std::stable_sort(begin, order.end(), [&](Long a, Long b) { return keys[a] < keys[b]; });
  return order;
}

template <class T>
std::vector<T> expected_vector(const std::vector<T>& input, bool descending) {
  std::vector<Long> order = stable_stretch_order(input);
  std::vector<T> out(input.size());
  for (std::size_t k = 0; k < input.size(); ++k) out[descending ? input.size() - 1 - k : k] = input[order[k]];
  return out;
}

// FewZeros: zeros too rare to be splitters, so that open buckets hold them;
// EdgeNans: NaNs only in the first and the last block.
enum class Pattern { Random, Ties, NanDense, Zeros, Sorted, Reversed, AllEqual, FewNans, FewZeros, EdgeNans };

template <class T>
std::vector<T> make_input(Pattern pattern, std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<T> v(n);
  switch (pattern) {
    case Pattern::Random:
      for (T& x : v) x = random_value<T>(rng, 0);
      break;
    case Pattern::Ties:
      for (T& x : v) x = random_value<T>(rng, 3);
      break;
    case Pattern::NanDense:
      for (T& x : v) x = random_value<T>(rng, 2);
      break;  // NaNs, zeros, infinities
    case Pattern::Zeros:
      for (T& x : v) x = (rng() % 3 == 0) ? T(rng() & 1 ? -0.0 : 0.0) : random_value<T>(rng, 3);
      break;
    case Pattern::Sorted:
      for (T& x : v) x = random_value<T>(rng, 0);
      std::sort(v.begin(), v.end());
      break;
    case Pattern::Reversed:
      for (T& x : v) x = random_value<T>(rng, 3);
      std::sort(v.begin(), v.end(), [](T a, T b) { return b < a; });
      break;
    case Pattern::AllEqual:
      std::fill(v.begin(), v.end(), T(7));
      break;
    case Pattern::FewNans:
      for (T& x : v) x = random_value<T>(rng, 0);
      if constexpr (std::is_floating_point_v<T>)
        for (int k = 0; k < 3; ++k) v[rng() % n] = std::numeric_limits<T>::quiet_NaN();
      break;
    case Pattern::FewZeros:
      for (T& x : v) x = rng() % 4096 == 0 ? T(rng() & 1 ? -0.0 : 0.0) : random_value<T>(rng, 0);
      break;
    case Pattern::EdgeNans:
      for (T& x : v) x = random_value<T>(rng, 4);  // ties, zeros and infinities, no NaN
      if constexpr (std::is_floating_point_v<T>)
        v.front() = v[1] = v[n - 2] = v.back() = std::numeric_limits<T>::quiet_NaN();
      break;
  }
  return v;
}

constexpr Pattern kPatterns[] = {Pattern::Random,   Pattern::Ties,     Pattern::NanDense, Pattern::Zeros,
                                 Pattern::Sorted,   Pattern::Reversed, Pattern::AllEqual, Pattern::FewNans,
                                 Pattern::FewZeros, Pattern::EdgeNans};

template <class T>
Variant vector_sort(SortX& s, std::vector<T>& v) {
  const auto n = static_cast<Long>(v.size());
  if constexpr (std::is_same_v<T, Double>)
    return s.VectorSort_Double(std::span(v), n);
  else if constexpr (std::is_same_v<T, Single>)
    return s.VectorSort_Single(std::span(v), n);
  else if constexpr (std::is_same_v<T, Long>)
    return s.VectorSort_Long(std::span(v), n);
  else
    return s.VectorSort_Integer(std::span(v), n);
}

template <class T>
Long column_sort(SortX& s, std::vector<T>& table, Long rows, Long cols, Long key) {
  if constexpr (std::is_same_v<T, Double>)
    return s.ColumnSort_Double(std::span(table), rows, cols, key);
  else if constexpr (std::is_same_v<T, Single>)
    return s.ColumnSort_Single(std::span(table), rows, cols, key);
  else if constexpr (std::is_same_v<T, Long>)
    return s.ColumnSort_Long(std::span(table), rows, cols, key);
  else
    return s.ColumnSort_Integer(std::span(table), rows, cols, key);
}

TEST(ParallelSortOracle, StableStretchOrderIsStraightInsertion) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 200; ++round) {
    std::vector<Double> v(1 + rng() % 300);
    for (Double& x : v) x = random_value<Double>(rng, static_cast<int>(round % 4));
    for (bool descending : {false, true})
      ASSERT_TRUE(same_bits(expected_vector(v, descending), testing::reference_vector_sort(v, descending)));
  }
}

template <class T>
void check_vector_sorts() {
  for (Pattern pattern : kPatterns) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << "pattern " << int(pattern) << (descending ? " descending" : " ascending"));
      const std::vector<T> input = make_input<T>(pattern, kLarge, 11 + int(pattern));
      SortX s;
      s.InitNew();
      s.SortOrder(descending ? 1 : 0);
      std::vector<T> sorted = input;
      ASSERT_EQ(vector_sort(s, sorted).to_integer(), 1);
      EXPECT_TRUE(same_bits(sorted, expected_vector(input, descending)));
    }
  }
}

TEST_F(ParallelSort, VectorSortsGiveStraightInsertionsBits) {
  check_vector_sorts<Double>();
  check_vector_sorts<Single>();
  check_vector_sorts<Long>();
  check_vector_sorts<Integer>();
}

/// Rows of (key, row number, key again): the expected table is the input's
/// rows in the stable stretch order of the keys.
template <class T>
void check_column_sorts(bool row_major) {
  for (Pattern pattern : kPatterns) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << "pattern " << int(pattern) << (descending ? " descending" : " ascending")
                   << (row_major ? " row-major" : " column-major"));
      const std::vector<T> keys = make_input<T>(pattern, kLarge, 23 + int(pattern));
      const std::size_t rows = keys.size(), cols = 3;
      auto at = [&](std::size_t r, std::size_t c) { return row_major ? r * cols + c : c * (rows + 1) + r; };
      std::vector<T> table(row_major ? rows * cols : (rows + 1) * (cols + 1), T(-5));
      for (std::size_t r = 0; r < rows; ++r) {
        table[at(r, 0)] = T(static_cast<int>(r % 20000));
        table[at(r, 1)] = keys[r];
        table[at(r, 2)] = keys[r];
      }
      std::vector<T> expected = table;
      std::vector<Long> order = stable_stretch_order(keys);
      for (std::size_t k = 0; k < rows; ++k) {
        const std::size_t to = descending ? rows - 1 - k : k;
        for (std::size_t c = 0; c < cols; ++c)
          expected[at(to, c)] = table[at(static_cast<std::size_t>(order[k]), c)];
      }
      SortX s;
      s.InitNew();
      s.SortOrder(descending ? 1 : 0);
      s.is_c_code(row_major ? True : False);
      ASSERT_EQ(column_sort(s, table, static_cast<Long>(rows), static_cast<Long>(cols), 1), 1);
      EXPECT_TRUE(same_bits(table, expected));
    }
  }
}

TEST_F(ParallelSort, ColumnSortsMoveRowsAsStraightInsertionOrdersThem) {
  for (bool row_major : {true, false}) {
    check_column_sorts<Double>(row_major);
    check_column_sorts<Single>(row_major);
    check_column_sorts<Long>(row_major);
    check_column_sorts<Integer>(row_major);
  }
}

TEST_F(ParallelSort, SortOrdersOtherThanOneSortAscending) {
  const std::vector<Long> keys = make_input<Long>(Pattern::Ties, kLarge, 5);
  std::vector<Long> ascending = keys;
  std::sort(ascending.begin(), ascending.end());
  for (Long order : {2, -1, 0}) {
    SCOPED_TRACE(::testing::Message() << "SortOrder " << order);
    SortX s;
    s.InitNew();
    s.SortOrder(order);
    s.is_c_code(True);
    std::vector<Long> vector = keys, table = keys;
    ASSERT_EQ(vector_sort(s, vector).to_integer(), 1);
    ASSERT_EQ(column_sort(s, table, static_cast<Long>(keys.size()), 1, 0), 1);
    EXPECT_EQ(vector, ascending);
    EXPECT_EQ(table, ascending);
  }
}

TEST_F(ParallelSort, SameBitsAsOneThreadAtEveryThreadCount) {
  const std::vector<Double> input = make_input<Double>(Pattern::NanDense, 3 * kLarge, 99);
  std::vector<Double> one = input;
  SortX s;
  s.InitNew();
  set_max_threads(1);
  ASSERT_EQ(vector_sort(s, one).to_integer(), 1);
  for (Long threads : {8, 2, 3, 0, 2}) {  // down and up: each call gets an arena of its own count
    set_max_threads(threads);
    std::vector<Double> many = input;
    ASSERT_EQ(vector_sort(s, many).to_integer(), 1);
    EXPECT_TRUE(same_bits(many, one)) << threads << " threads";
  }
}

/// Random keys with signalling NaNs of both signs and several payloads
/// among them, subnormals and zeros of both signs.
template <class T>
std::vector<T> with_signalling_nans_and_subnormals(std::size_t n, std::uint64_t seed) {
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  constexpr Bits kExponent = sizeof(T) == 8 ? Bits(0x7FF0000000000000) : Bits(0x7F800000);
  constexpr Bits kSign = Bits{1} << (8 * sizeof(T) - 1);
  std::vector<T> v = make_input<T>(Pattern::Random, n, seed);
  std::mt19937_64 rng(seed);
  for (std::size_t k = 0; k < n / 512; ++k) {
    const Bits payload = Bits(1 + rng() % 1000) | ((rng() & 1) ? kSign : 0);
    v[rng() % n] = std::bit_cast<T>(kExponent | payload);  // quiet bit clear: signalling
    v[rng() % n] = std::numeric_limits<T>::denorm_min() * T(1 + rng() % 1000) * T((rng() & 1) ? -1 : 1);
    v[rng() % n] = T((rng() & 1) ? -0.0 : 0.0);
  }
  return v;
}

/// The bits of a vector sort and a column sort (keys beside their row
/// numbers) of keys on the given setting, with the flags the host finds
/// pending after each (it had underflow pending before).
template <class T>
std::vector<T> sorted_with_flags(const std::vector<T>& keys, Long threads, std::vector<int>& flags) {
  set_max_threads(threads);
  SortX s;
  s.InitNew();
  s.is_c_code(True);
  std::vector<T> vector = keys, table;
  for (std::size_t r = 0; r < keys.size(); ++r) {
    table.push_back(keys[r]);
    table.push_back(T(static_cast<int>(r % 30000)));
  }
  auto with_host_flags = [&](auto call) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_UNDERFLOW);
    call();
    flags.push_back(std::fetestexcept(FE_ALL_EXCEPT));
    std::feclearexcept(FE_ALL_EXCEPT);
  };
  with_host_flags([&] { EXPECT_EQ(vector_sort(s, vector).to_integer(), 1); });
  with_host_flags([&] { EXPECT_EQ(column_sort(s, table, static_cast<Long>(keys.size()), 2, 0), 1); });
  vector.insert(vector.end(), table.begin(), table.end());
  return vector;
}

template <class T>
void check_as_on_one_thread() {
  SCOPED_TRACE(::testing::Message() << sizeof(T) << "-byte keys");
  const std::vector<T> keys = with_signalling_nans_and_subnormals<T>(kLarge, sizeof(T));
  std::vector<int> one_flags, pool_flags;
  const std::vector<T> one = sorted_with_flags(keys, 1, one_flags);
  const std::vector<T> pool = sorted_with_flags(keys, 4, pool_flags);
  EXPECT_TRUE(same_bits(pool, one));
  EXPECT_EQ(pool_flags, one_flags);
  EXPECT_EQ(one_flags, std::vector<int>(2, FE_UNDERFLOW)) << "the host's own flags, exactly";
}

TEST_F(ParallelSort, SignallingNansAndSubnormalsAsOnOneThread) {
  check_as_on_one_thread<Double>();
  check_as_on_one_thread<Single>();
}

/// The threads of this process, from /proc.
int process_threads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

/// The allocations call() makes on this thread.
template <class Call>
long allocations_of(Call call) {
  constexpr long kMany = 1 << 30;
  testing::set_allocations_before_failure(kMany);
  call();
  const long made = kMany - testing::allocations_before_failure();
  testing::set_allocations_before_failure(-1);
  return made;
}

TEST(ParallelSortPool, WorkingMemoryIsKeptForTheNextSortsUntilGivenBack) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  release_working_memory();
  ScopedThreadMaxThreads four(4);
  SortX s;
  s.InitNew();
  const std::vector<Double> first = make_input<Double>(Pattern::Random, kLarge, 61);
  const std::vector<Double> second = make_input<Double>(Pattern::NanDense, kLarge, 62);
  std::vector<Double> sorted = first;
  const long fresh = allocations_of([&] { vector_sort(s, sorted); });
  // The words and the bucket numbers are kept.
  const std::size_t kept = kept_working_memory();
  EXPECT_GE(kept, kLarge * (sizeof(std::uint64_t) * 2 + sizeof(std::uint16_t)));
  // The next sort of that size takes them instead of fresh memory, and what
  // they held from the first does not show in its result.
  sorted = second;
  const long reused = allocations_of([&] { vector_sort(s, sorted); });
  EXPECT_LE(reused + 2, fresh);
  EXPECT_TRUE(same_bits(sorted, expected_vector(second, false)));
  EXPECT_EQ(kept_working_memory(), kept);
  // A column sort keeps its own blocks beside them, at most five in all.
  std::vector<Long> table(2 * (kLarge + 1));
  std::iota(table.rbegin(), table.rend(), 0);
  s.ColumnSort_Long(std::span(table), Long(kLarge), 2, 0);
  EXPECT_GT(kept_working_memory(), kept);
  release_working_memory();
  EXPECT_EQ(kept_working_memory(), 0u);
  sorted = first;
  EXPECT_EQ(allocations_of([&] { vector_sort(s, sorted); }), reused + 2)
      << "the two blocks made afresh once given back";
  release_working_memory();
}

TEST(ParallelSortPool, TheFiveLargestBlocksGivenBackAreKept) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  // Sizes that grow more than eightfold (and by 2 MiB more, the rounding of
  // large blocks), so that no sort can take a block kept from an earlier
  // one: each gives back two blocks of its own (16 and 2 bytes a key), six
  // in all, and the store keeps the five largest.
  release_working_memory();
  ScopedThreadMaxThreads four(4);
  SortX s;
  s.InitNew();
  auto kept_after_sort = [&](std::size_t n) {
    std::vector<Double> keys = make_input<Double>(Pattern::Random, n, n);
    EXPECT_EQ(vector_sort(s, keys).to_integer(), 1);
    return kept_working_memory();
  };
  const std::size_t n1 = detail::sort::kParallelSortFrom, n2 = 8 * n1 + 64, n3 = 8 * n2 + (1 << 20);
  const std::size_t one = kept_after_sort(n1);
  EXPECT_EQ(one, 18 * n1);  // both blocks of the smallest sort, to the byte
  const std::size_t two = kept_after_sort(n2);
  const std::size_t three = kept_after_sort(n3);
  release_working_memory();
  const std::size_t largest = kept_after_sort(n3);  // the two blocks of the largest sort alone
  EXPECT_EQ(three, two - 2 * n1 + largest) << "the smallest block (bucket numbers of the first sort) went";
  release_working_memory();
}

enum class Large { Vector, Column };

/// Runs sorts of a vector and a table of one key fewer than the threshold,
/// then of the large kind of exactly the threshold, in a fresh process,
/// under the process setting threads and the calling thread's own limit
/// own, and reports in its exit code whether the thread count changed: 1
/// after the small sorts, 2 after the large one, 0 when it never changed.
void exit_with_thread_changes(Long threads, Long own = process_max_threads, Large large = Large::Vector) {
  const int before = process_threads();
  if (threads != 1) set_max_threads(threads);
  set_thread_max_threads(own);
  SortX s;
  s.InitNew();
  const auto threshold = static_cast<Long>(detail::sort::kParallelSortFrom);
  std::vector<Double> small = make_input<Double>(Pattern::Random, std::size_t(threshold - 1), 1);
  std::vector<Long> table(2 * std::size_t(threshold + 1));  // column-major: each column one spare row long
  std::iota(table.rbegin(), table.rend(), 0);
  vector_sort(s, small);
  s.ColumnSort_Long(std::span(table).first(2 * std::size_t(threshold)), threshold - 1, 2, 0);
  if (process_threads() != before) std::exit(1);
  if (large == Large::Vector) {
    std::vector<Double> vector = make_input<Double>(Pattern::Random, std::size_t(threshold), 2);
    vector_sort(s, vector);
  } else {
    std::iota(table.rbegin(), table.rend(), 0);
    s.ColumnSort_Long(std::span(table), threshold, 2, 0);
  }
  std::exit(process_threads() != before ? 2 : 0);
}

TEST(ParallelSortPool, NoThreadStartsUnlessAskedAndOnlyFromTheThreshold) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  for (Large large : {Large::Vector, Large::Column}) {
    SCOPED_TRACE(large == Large::Vector ? "vector" : "column");
    EXPECT_EXIT(exit_with_thread_changes(1, process_max_threads, large), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit_with_thread_changes(4, process_max_threads, large), ::testing::ExitedWithCode(2), "");
  }
}

TEST(ParallelSortPool, AThreadsOwnLimitTakesItToThePoolOrKeepsItOff) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_with_thread_changes(1, 4), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(exit_with_thread_changes(4, 1), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exit_with_thread_changes(4, process_max_threads), ::testing::ExitedWithCode(2), "");
}

TEST(ParallelSortPool, AThreadsOwnLimitGivesTheBitsOfOneThread) {
  const std::vector<Double> input = make_input<Double>(Pattern::NanDense, kLarge, 41);
  const auto rows = static_cast<Long>(kLarge);
  std::vector<Single> table(static_cast<std::size_t>(rows + 1) * 3);  // column-major: upper bounds rows and 2
  std::mt19937_64 rng(43);
  for (Single& x : table) x = random_value<Single>(rng, 2);
  SortX s;
  s.InitNew();
  std::vector<Double> one = input;
  std::vector<Single> one_table = table;
  ASSERT_EQ(vector_sort(s, one).to_integer(), 1);
  ASSERT_EQ(column_sort(s, one_table, rows, 2, 1), 1);
  for (Long own : {4, 0, 2}) {  // the process setting stays at one thread
    ScopedThreadMaxThreads limit(own);
    std::vector<Double> many = input;
    std::vector<Single> many_table = table;
    ASSERT_EQ(vector_sort(s, many).to_integer(), 1);
    ASSERT_EQ(column_sort(s, many_table, rows, 2, 1), 1);
    EXPECT_TRUE(same_bits(many, one)) << own << " threads";
    EXPECT_TRUE(same_bits(many_table, one_table)) << own << " threads";
  }
}

TEST(ParallelSortPool, ANegativeThreadCountIsRefused) {
  set_max_threads(3);
  try {
    set_max_threads(-1);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 5);
  }
  EXPECT_EQ(max_threads(), 3);
  set_max_threads(100000);
  EXPECT_EQ(max_threads(), detail::kMaxPoolThreads);
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  set_max_threads(0);
  EXPECT_EQ(max_threads(), std::min(CPU_COUNT(&mask), detail::kMaxPoolThreads));
  // The C entry points: the same setting, the error as a number.
  int32_t setting = 0;
  EXPECT_EQ(ox_set_max_threads(-7), 5);
  EXPECT_STRNE(ox_last_error_description(), "");
  EXPECT_EQ(ox_max_threads(&setting), 0);
  EXPECT_EQ(setting, max_threads());
  EXPECT_EQ(ox_set_max_threads(2), 0);
  EXPECT_EQ(max_threads(), 2);
  set_max_threads(1);
}

}  // namespace
}  // namespace orvalisx
