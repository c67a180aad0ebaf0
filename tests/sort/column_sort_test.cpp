// SortX column sorts: both layouts, both orders, refusals, and the reference engine on random tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "orvalisx/error.hpp"
#include "orvalisx/sortx.hpp"
#include "sort/reference_sort.hpp"

namespace orvalisx {
namespace {

/// A table as a C caller (row-major, counts as dimensions) or a Basic caller
/// (column-major, upper bounds as dimensions: one spare row and column) holds it.
template <class T>
struct Table {
  Long rows, cols;
  bool c_layout;
  std::vector<T> memory;

  static constexpr T kUntouched = T(77);

  Table(const std::vector<std::vector<T>>& row_values, bool c)
      : rows(static_cast<Long>(row_values.size())),
        cols(row_values.empty() ? 0 : static_cast<Long>(row_values[0].size())),
        c_layout(c),
        memory(c ? rows * cols : (rows + 1) * (cols + 1), kUntouched) {
    for (Long r = 0; r < rows; ++r)
      for (Long c2 = 0; c2 < cols; ++c2) at(r, c2) = row_values[r][c2];
  }
  T& at(Long r, Long c) { return memory[c_layout ? r * cols + c : c * (rows + 1) + r]; }
  std::vector<std::vector<T>> row_values() {
    std::vector<std::vector<T>> out(rows, std::vector<T>(cols));
    for (Long r = 0; r < rows; ++r)
      for (Long c = 0; c < cols; ++c) out[r][c] = at(r, c);
    return out;
  }
  bool spare_untouched() {
    if (c_layout) return true;
    for (Long c = 0; c <= cols; ++c)
      for (Long r = 0; r <= rows; ++r)
        if ((r == rows || c == cols) && std::memcmp(&at(r, c), &kUntouched, sizeof(T)) != 0) return false;
    return true;
  }
};

template <class T>
Long column_sort(SortX& s, T& data, Long rows, Long cols, Long key) {
  if constexpr (std::is_same_v<T, Double>) return s.ColumnSort_Double(data, rows, cols, key);
  else if constexpr (std::is_same_v<T, Single>) return s.ColumnSort_Single(data, rows, cols, key);
  else if constexpr (std::is_same_v<T, Long>) return s.ColumnSort_Long(data, rows, cols, key);
  else return s.ColumnSort_Integer(data, rows, cols, key);
}

template <class T>
Long sort_table(Table<T>& t, Long key, Long order, Long rows_arg = -2) {
  SortX s;
  s.InitNew();
  s.SortOrder(order);
  s.is_c_code(t.c_layout ? True : False);
  Long result = column_sort(s, t.memory[0], rows_arg == -2 ? t.rows : rows_arg, t.cols, key);
  s.is_c_code(False);
  return result;
}

using Rows = std::vector<std::vector<Long>>;

TEST(ColumnSort, KnownTableByEitherColumnInBothOrdersAndLayouts) {
  const Rows input{{2, 10}, {1, 20}, {2, 30}};
  const struct {
    Long key, order;
    Rows expected;
  } cases[] = {
      {0, 0, {{1, 20}, {2, 10}, {2, 30}}},
      {0, 1, {{2, 30}, {2, 10}, {1, 20}}},
      {1, 0, {{2, 10}, {1, 20}, {2, 30}}},
      {1, 1, {{2, 30}, {1, 20}, {2, 10}}},
  };
  for (bool c_layout : {true, false})
    for (const auto& row : cases) {
      Table<Long> t(input, c_layout);
      EXPECT_EQ(sort_table(t, row.key, row.order), 1);
      EXPECT_EQ(t.row_values(), row.expected) << "key " << row.key << " order " << row.order << " C " << c_layout;
      EXPECT_TRUE(t.spare_untouched());
    }
}

TEST(ColumnSort, RefusalsLeaveTheTableUntouched) {
  const Rows input{{2, 10}, {1, 20}, {2, 30}};
  for (bool c_layout : {true, false}) {
    for (Long key : {-1, 2, 1000}) {
      Table<Long> t(input, c_layout);
      EXPECT_EQ(sort_table(t, key, 0), -1) << key;
      EXPECT_EQ(t.row_values(), input);
    }
    Table<Long> t(input, c_layout);
    EXPECT_EQ(sort_table(t, 0, 0, -1), -1) << "negative numrows";
    EXPECT_EQ(t.row_values(), input);
    EXPECT_EQ(sort_table(t, 0, 0, 0), 1) << "numrows 0";
    EXPECT_EQ(t.row_values(), input);
  }
  SortX s;
  Double cell = 5;
  Single single = 5;
  Integer integer = 5;
  EXPECT_EQ(s.ColumnSort_Double(cell, 1, 0, 0), -1) << "numcol 0";
  EXPECT_EQ(s.ColumnSort_Single(single, -3, 2, 0), -1);
  EXPECT_EQ(s.ColumnSort_Integer(integer, -3, 2, 0), -1);
  EXPECT_EQ(cell, 5);
  EXPECT_EQ(single, 5);
  EXPECT_EQ(integer, 5);
}

TEST(ColumnSort, OneColumnTableSortsLikeTheVectorSort) {
  const Double nan = std::numeric_limits<Double>::quiet_NaN();
  const std::vector<Double> values{3, nan, 2, -0.0, 0.0, 1, 2};
  for (Long order : {0, 1}) {
    std::vector<std::vector<Double>> rows;
    for (Double v : values) rows.push_back({v});
    Table<Double> t(rows, true);
    ASSERT_EQ(sort_table(t, 0, order), 1);
    std::vector<Double> vec = values;
    SortX s;
    s.SortOrder(order);
    s.VectorSort_Double(std::span(vec), static_cast<Long>(vec.size()));
    EXPECT_TRUE(testing::same_bits(t.memory, vec)) << order;
  }
}

template <class T>
void random_tables_match_reference(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (int trial = 0; trial < 120; ++trial) {
    Long rows = static_cast<Long>(rng() % 300), cols = 1 + static_cast<Long>(rng() % 5);
    Long key = static_cast<Long>(rng() % cols), order = static_cast<Long>(rng() % 2);
    int pattern = static_cast<int>(rng() % 4);
    std::vector<std::vector<T>> input(rows, std::vector<T>(cols));
    for (auto& row : input)
      for (T& x : row) x = testing::random_value<T>(rng, pattern);
    // Rows in random order, or already in the key's ascending or descending
    // order (the runs whose permutation is the identity or the reversal).
    const int arrangement = static_cast<int>(rng() % 3);
    auto key_less = [&](const std::vector<T>& a, const std::vector<T>& b) {
      if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(a[key]) || std::isnan(b[key])) return !std::isnan(a[key]) && std::isnan(b[key]);
      return a[key] < b[key];
    };
    if (arrangement == 1) std::stable_sort(input.begin(), input.end(), key_less);
    if (arrangement == 2) std::stable_sort(input.begin(), input.end(), [&](auto& a, auto& b) { return key_less(b, a); });
    // Expected: the reference permutation of the key column, gathered row by row.
    std::vector<T> keys(rows + 1);
    for (Long r = 0; r < rows; ++r) keys[r + 1] = input[r][key];
    std::vector<Long> index(rows + 1);
    testing::straight_insertion(keys, rows, index);
    std::vector<std::vector<T>> expected(rows);
    for (Long k = 0; k < rows; ++k) expected[order == 1 ? rows - 1 - k : k] = input[index[k + 1] - 1];
    for (bool c_layout : {true, false}) {
      Table<T> t(input, c_layout);
      if (rows == 0) continue;
      ASSERT_EQ(sort_table(t, key, order), 1);
      auto got = t.row_values();
      for (Long r = 0; r < rows; ++r)
        ASSERT_TRUE(testing::same_bits(got[r], expected[r])) << "trial " << trial << " row " << r;
      ASSERT_TRUE(t.spare_untouched());
    }
  }
}

TEST(ColumnSort, RandomTablesMatchTheReference) {
  random_tables_match_reference<Double>(11);
  random_tables_match_reference<Single>(12);
  random_tables_match_reference<Long>(13);
  random_tables_match_reference<Integer>(14);
}

TEST(ColumnSort, SpanOverloadsCheckWhatTheLayoutReaches) {
  SortX s;
  std::vector<Long> c_table{2, 10, 1, 20, 2, 30};
  s.is_c_code(True);
  EXPECT_EQ(s.ColumnSort_Long(std::span(c_table), 3, 2, 0), 1);
  EXPECT_EQ(c_table, (std::vector<Long>{1, 20, 2, 10, 2, 30}));
  s.is_c_code(False);
  // Column-major with 3 + 1 elements per column: 4 + 3 elements are reached.
  try {
    s.ColumnSort_Long(std::span(c_table), 3, 2, 0);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::subscript);
  }
  std::vector<Long> basic{2, 1, 2, 0, 10, 20, 30};
  EXPECT_EQ(s.ColumnSort_Long(std::span(basic), 3, 2, 1), 1);
  EXPECT_EQ(basic, (std::vector<Long>{2, 1, 2, 0, 10, 20, 30}));
}

}  // namespace
}  // namespace orvalisx
