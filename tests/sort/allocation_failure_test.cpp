// SortX when an allocation fails at any point of a call: -1 (or error 7) with the caller's data as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "orvalisx/error.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/threads.hpp"
#include "sort/parallel_sample_sort.hpp"
#include "sort/reference_sort.hpp"
#include "testing/allowed_cores.hpp"
#include "testing/failing_allocation.hpp"

namespace orvalisx {
namespace {

using testing::allocations_before_failure;
using testing::set_allocations_before_failure;

using testing::same_bits;

/// What one call did: its result, or 1000 + the number of the error it raised.
template <class F>
long outcome_of(F&& call) {
  try {
    return call();
  } catch (const RuntimeError& e) {
    return 1000 + e.number();
  }
}

/// Fails the k-th allocation of call() for k = 0, 1, ... until a call makes
/// fewer than k + 1 allocations. Each failed call must report -1 or error 7
/// and leave data bit for bit as it was; a call that succeeds must give
/// expected. Adds to failures how many calls failed.
template <class T, class Call>
void fail_each_allocation_in_turn(const std::vector<T>& input, const std::vector<T>& expected, Call call,
                                  long& failures) {
  for (long k = 0;; ++k) {
    std::vector<T> data = input;
    set_allocations_before_failure(k);
    const long outcome = outcome_of([&] { return call(data); });
    const bool failed_one = allocations_before_failure() < 0 && outcome != 1;
    const bool reached_k = allocations_before_failure() < 0;
    set_allocations_before_failure(-1);
    SCOPED_TRACE(::testing::Message() << "allocation " << k);
    if (!reached_k) {
      ASSERT_EQ(outcome, 1);
      ASSERT_TRUE(same_bits(data, expected));
      break;
    }
    if (!failed_one) {
      ASSERT_TRUE(same_bits(data, expected));
      continue;
    }
    ++failures;
    ASSERT_TRUE(outcome == -1 || outcome == 1000 + err::out_of_memory) << outcome;
    ASSERT_TRUE(same_bits(data, input)) << "the caller's data changed before the call failed";
  }
}

/// Keys for every path: NaN stretches and zeros of both signs among them.
template <class T>
std::vector<T> mixed_keys(std::size_t n) {
  std::mt19937_64 rng(n);
  std::vector<T> v(n);
  for (T& x : v) x = testing::random_value<T>(rng, 2);
  return v;
}

template <class T>
long vector_sort(std::vector<T>& data) {
  SortX s;
  s.InitNew();
  const auto n = static_cast<Long>(data.size());
  if constexpr (std::is_same_v<T, Double>) return s.VectorSort_Double(data[0], n).to_integer();
  else if constexpr (std::is_same_v<T, Single>) return s.VectorSort_Single(data[0], n).to_integer();
  else if constexpr (std::is_same_v<T, Long>) return s.VectorSort_Long(data[0], n).to_integer();
  else return s.VectorSort_Integer(data[0], n).to_integer();
}

/// A Long vector sort makes no allocation of its own (vqsort's few kilobytes
/// come from Highway's allocator, not operator new); the others make at least one.
template <class T>
void vector_sorts_fail_cleanly() {
  // Lengths for the short path, std::sort and vqsort; for Integer also the
  // counting sort, whose result is the plain sorted vector (too long for the
  // quadratic reference without NaNs to bound the moves).
  long failures = 0;
  std::vector<std::size_t> sizes{20, 100, 3000};
  if constexpr (std::is_same_v<T, Integer>) sizes.push_back(140000);
  for (std::size_t n : sizes) {
    SCOPED_TRACE(::testing::Message() << "n=" << n);
    const std::vector<T> input = mixed_keys<T>(n);
    std::vector<T> expected = input;
    if (n > 3000) std::sort(expected.begin(), expected.end());
    else expected = testing::reference_vector_sort(input, false);
    fail_each_allocation_in_turn(
        input, expected, [](std::vector<T>& data) { return vector_sort(data); }, failures);
  }
  if constexpr (!std::is_same_v<T, Long>) {
    EXPECT_GT(failures, 0) << "no allocation of any call failed";
  }
}

TEST(SortAllocationFailure, VectorSortsLeaveTheDataAsItWas) {
  vector_sorts_fail_cleanly<Double>();
  vector_sorts_fail_cleanly<Single>();
  vector_sorts_fail_cleanly<Long>();
  vector_sorts_fail_cleanly<Integer>();
}

template <class T>
void column_sorts_fail_cleanly(bool row_major) {
  SCOPED_TRACE(row_major ? "row-major" : "column-major");
  // 1000 rows by 3 columns, keys in column 1; column-major columns hold one
  // spare row, as a Basic caller's array does.
  const std::size_t rows = 1000, cols = 3;
  auto at = [&](std::size_t r, std::size_t c) { return row_major ? r * cols + c : c * (rows + 1) + r; };
  const std::vector<T> input = mixed_keys<T>(row_major ? rows * cols : (rows + 1) * cols);
  std::vector<T> keys(rows + 1);
  for (std::size_t r = 0; r < rows; ++r) keys[r + 1] = input[at(r, 1)];
  std::vector<Long> index(rows + 1);
  testing::straight_insertion(keys, static_cast<Long>(rows), index);
  std::vector<T> expected = input;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) expected[at(r, c)] = input[at(index[r + 1] - 1, c)];
  long failures = 0;
  auto sort_rows = [&](std::vector<T>& data) -> long {
    SortX s;
    s.InitNew();
    s.is_c_code(row_major ? True : False);
    const auto r = static_cast<Long>(rows), c = static_cast<Long>(cols);
    Long result;
    if constexpr (std::is_same_v<T, Double>) result = s.ColumnSort_Double(data[0], r, c, 1);
    else if constexpr (std::is_same_v<T, Single>) result = s.ColumnSort_Single(data[0], r, c, 1);
    else if constexpr (std::is_same_v<T, Long>) result = s.ColumnSort_Long(data[0], r, c, 1);
    else result = s.ColumnSort_Integer(data[0], r, c, 1);
    s.is_c_code(False);
    return result;
  };
  fail_each_allocation_in_turn(input, expected, sort_rows, failures);
  EXPECT_GT(failures, 0) << "no allocation of the call failed";
}

TEST(SortAllocationFailure, ColumnSortsLeaveTheTableAsItWas) {
  for (bool row_major : {true, false}) {
    column_sorts_fail_cleanly<Double>(row_major);
    column_sorts_fail_cleanly<Single>(row_major);
    column_sorts_fail_cleanly<Long>(row_major);
    column_sorts_fail_cleanly<Integer>(row_major);
  }
}

/// The same on the worker pool: every allocation of a pool sort is made on
/// the calling thread before the data is read, so each failure in turn gives
/// -1 (or 7) with the data as it was. The expected result is one thread's.
template <class T>
void pool_sorts_fail_cleanly() {
  const std::size_t n = detail::sort::kParallelSortFrom + 333;
  const std::vector<T> input = mixed_keys<T>(n);
  std::vector<T> expected = input;
  ASSERT_EQ(vector_sort(expected), 1);
  set_max_threads(4);
  long failures = 0;
  fail_each_allocation_in_turn(input, expected, [](std::vector<T>& data) { return vector_sort(data); }, failures);
  set_max_threads(1);
  EXPECT_GT(failures, 0) << "no allocation of the call failed";
}

TEST(SortAllocationFailure, PoolSortsLeaveTheDataAsItWas) {
  ORVALISX_SKIP_WITHOUT_TWO_CORES();
  pool_sorts_fail_cleanly<Double>();
  pool_sorts_fail_cleanly<Single>();
  pool_sorts_fail_cleanly<Long>();
  pool_sorts_fail_cleanly<Integer>();
}

/// The allocations call() makes on this thread.
template <class Call>
long allocations_of(Call call) {
  constexpr long kMany = 1 << 30;
  set_allocations_before_failure(kMany);
  call();
  const long made = kMany - allocations_before_failure();
  set_allocations_before_failure(-1);
  return made;
}

TEST(SortAllocationFailure, OneThreadNeverMakesThePoolsStorage) {
  // On one thread, a vector just above the pool's threshold takes the same
  // path as one just below it; with more threads it takes the pool's.
  std::vector<Double> below = mixed_keys<Double>(detail::sort::kParallelSortFrom - 1);
  std::vector<Double> above = mixed_keys<Double>(detail::sort::kParallelSortFrom + 1);
  const SortX first;  // the thread's first control makes the thread's container, once
  const long one_below = allocations_of([&] { vector_sort(below); });
  EXPECT_EQ(allocations_of([&] { vector_sort(above); }), one_below);
  set_max_threads(4);
  EXPECT_GT(allocations_of([&] { vector_sort(above); }), one_below);
  set_max_threads(1);
}

TEST(SortAllocationFailure, PoolColumnSortsLeaveTheTableAsItWas) {
  const std::size_t rows = detail::sort::kParallelSortFrom + 17, cols = 3;
  const std::vector<Double> input = mixed_keys<Double>(rows * cols);
  auto sort_rows = [&](std::vector<Double>& data) -> long {
    SortX s;
    s.InitNew();
    s.is_c_code(True);
    Long result = s.ColumnSort_Double(data[0], static_cast<Long>(rows), static_cast<Long>(cols), 1);
    s.is_c_code(False);
    return result;
  };
  std::vector<Double> expected = input;
  ASSERT_EQ(sort_rows(expected), 1);
  set_max_threads(4);
  long failures = 0;
  fail_each_allocation_in_turn(input, expected, sort_rows, failures);
  set_max_threads(1);
  EXPECT_GT(failures, 0) << "no allocation of the call failed";
}

}  // namespace
}  // namespace orvalisx
