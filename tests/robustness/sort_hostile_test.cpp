// SortX under hostile counts and values: documented outcomes, and no write outside the caller's elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "orvalisx/sortx.hpp"
#include "robustness/guarded.hpp"
#include "support/error_number.hpp"

namespace {

using namespace orvalisx;
using orvalisx::testing::error_number;
using robustness::Guarded;

/// One vector-sort call: the count given, the elements the caller holds, and
/// the outcome (the result, or the error number when one is raised).
struct VectorRow {
  const char* what;
  Long num;
  std::size_t held;
  Integer result;  // ignored when error != 0
  Long error;
  bool unchanged;  // the caller's elements keep their bits
};

template <class T>
using VectorSortMember = Variant (SortX::*)(T&, Long);

template <class T>
void run_vector_rows(VectorSortMember<T> member, const std::vector<VectorRow>& rows) {
  for (const VectorRow& row : rows) {
    SCOPED_TRACE(row.what);
    SortX sort;
    sort.InitNew();
    Guarded<T> data(row.held);
    for (std::size_t i = 0; i < row.held; ++i) data[i] = static_cast<T>(row.held - i);
    const auto before = data.bytes();
    Variant result;
    Long error = error_number([&] { result = (sort.*member)(data.first(), row.num); });
    EXPECT_EQ(error, row.error);
    if (row.error == 0) {
      EXPECT_EQ(result.to_integer(), row.result);
    }
    if (row.unchanged) {
      EXPECT_EQ(data.bytes(), before);
    }
    EXPECT_TRUE(data.guards_intact());
  }
}

// Double and Integer trap every failure (-1); Single and Long raise 9 for a
// negative count. A count whose last byte offset leaves 32 bits is an
// overflow inside the trap: -1 for every type, nothing read.
TEST(SortHostile, VectorSortCounts) {
  run_vector_rows<Double>(&SortX::VectorSort_Double,
                          {{"negative", -1, 4, -1, 0, true},
                           {"most negative", robustness::kLongMin, 4, -1, 0, true},
                           {"zero", 0, 4, 1, 0, true},
                           {"byte offset past 32 bits", (1 << 28) + 1, 4, -1, 0, true}});
  run_vector_rows<Integer>(&SortX::VectorSort_Integer,
                           {{"negative", -1, 4, -1, 0, true},
                            {"zero", 0, 4, 1, 0, true},
                            {"byte offset past 32 bits", (1 << 30) + 1, 4, -1, 0, true}});
  run_vector_rows<Single>(&SortX::VectorSort_Single,
                          {{"negative", -1, 4, 0, err::subscript, true},
                           {"most negative", robustness::kLongMin, 4, 0, err::subscript, true},
                           {"zero", 0, 4, 1, 0, true},
                           {"byte offset past 32 bits", (1 << 29) + 1, 4, -1, 0, true}});
  run_vector_rows<Long>(&SortX::VectorSort_Long,
                        {{"negative", -1, 4, 0, err::subscript, true},
                         {"zero", 0, 4, 1, 0, true},
                         {"byte offset past 32 bits", (1 << 29) + 1, 4, -1, 0, true}});
}

/// One column-sort call on a table the caller holds in full for its counts.
struct ColumnRow {
  const char* what;
  Long numrows, numcol, sort_col;
  std::size_t held;
  Long result;
};

template <class T>
using ColumnSortMember = Long (SortX::*)(T&, Long, Long, Long);

template <class T>
void run_column_rows(ColumnSortMember<T> member) {
  const std::vector<ColumnRow> rows = {
      {"negative rows", -1, 2, 0, 8, -1},
      {"zero rows", 0, 2, 0, 8, 1},
      {"zero columns", 3, 0, 0, 8, -1},
      {"negative columns", 3, -2, 0, 8, -1},
      {"key column negative", 3, 2, -1, 8, -1},
      {"key column past the last", 3, 2, 2, 8, -1},
      // rows x columns elements leave 32 bits in both layouts: an overflow, trapped.
      {"rows times columns past 32 bits", 65536, 65536, 0, 8, -1},
      {"largest counts", robustness::kLongMax, robustness::kLongMax, 0, 8, -1},
      // Refused before any working storage for 2^31-1 rows is made.
      {"2^31-1 rows of one column", robustness::kLongMax, 1, 0, 8, -1},
  };
  for (Boolean layout : {False, True}) {
    for (const ColumnRow& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.what << (layout == True ? " (row-major)" : " (column-major)"));
      SortX sort;
      sort.InitNew();
      sort.is_c_code(layout);
      Guarded<T> data(row.held);
      for (std::size_t i = 0; i < row.held; ++i) data[i] = static_cast<T>(row.held - i);
      const auto before = data.bytes();
      Long result = 0;
      EXPECT_EQ(error_number([&] { result = (sort.*member)(data.first(), row.numrows, row.numcol, row.sort_col); }), 0);
      EXPECT_EQ(result, row.result);
      EXPECT_EQ(data.bytes(), before);
      EXPECT_TRUE(data.guards_intact());
    }
  }
  SortX().is_c_code(False);
}

TEST(SortHostile, ColumnSortCounts) {
  run_column_rows<Double>(&SortX::ColumnSort_Double);
  run_column_rows<Single>(&SortX::ColumnSort_Single);
  run_column_rows<Long>(&SortX::ColumnSort_Long);
  run_column_rows<Integer>(&SortX::ColumnSort_Integer);
}

// NaN and infinite keys: sorted, nothing raised, each stretch between NaNs
// sorted by itself, and nothing written outside the vector or the table.
TEST(SortHostile, NonFiniteKeysSortWithinTheirElements) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  SortX sort;
  sort.InitNew();
  Guarded<Double> data{inf, nan, 3.0, -inf, -0.0, 0.0, nan, -inf, inf};
  ASSERT_EQ(sort.VectorSort_Double(data.first(), 9).to_integer(), 1);
  EXPECT_EQ(data[0], inf);
  EXPECT_TRUE(std::isnan(data[1]));
  EXPECT_EQ(data[2], -inf);
  EXPECT_TRUE(std::signbit(data[3]) && data[3] == 0.0);
  EXPECT_EQ(data[5], 3.0);
  EXPECT_TRUE(std::isnan(data[6]));
  EXPECT_EQ(data[7], -inf);
  EXPECT_EQ(data[8], inf);
  EXPECT_TRUE(data.guards_intact());

  Guarded<Double> table(3 * 2 + 1);
  const double values[] = {nan, inf, -inf, 1.0, 2.0, 3.0};
  for (std::size_t i = 0; i < 6; ++i) table[i] = values[i];
  EXPECT_EQ(sort.ColumnSort_Double(table.first(), 3, 2, 0), 1);
  EXPECT_TRUE(table.guards_intact());
}

// Vectors long enough for the vector paths (sorting networks up to 256 keys,
// vqsort beyond), made mostly of the extremes: +inf must stay +inf (vqsort of
// this Highway release would write the largest finite value in its place),
// and every value must come out as many times as it went in.
template <class T>
void extremes_survive(std::size_t n) {
  SCOPED_TRACE(::testing::Message() << "n=" << n << " size " << sizeof(T));
  using Limits = std::numeric_limits<T>;
  const T extremes[] = {Limits::infinity(), -Limits::infinity(), Limits::max(), Limits::lowest(),
                        Limits::denorm_min(), T(-0.0), T(0.0), T(1)};
  std::mt19937_64 rng(n);
  Guarded<T> data(n);
  std::vector<T> input(n);
  for (std::size_t i = 0; i < n; ++i) input[i] = data[i] = extremes[rng() % std::size(extremes)];
  input[n / 2] = data[n / 2] = Limits::quiet_NaN();  // two stretches
  SortX sort;
  sort.InitNew();
  Long num = static_cast<Long>(n);
  Variant result;
  if constexpr (std::is_same_v<T, Double>) result = sort.VectorSort_Double(data.first(), num);
  else result = sort.VectorSort_Single(data.first(), num);
  ASSERT_EQ(result.to_integer(), 1);
  EXPECT_TRUE(data.guards_intact());
  EXPECT_TRUE(std::isnan(data[n / 2]));
  for (auto [begin, end] : {std::pair{std::size_t{0}, n / 2}, std::pair{n / 2 + 1, n}}) {
    std::vector<T> expected(input.begin() + begin, input.begin() + end);
    std::stable_sort(expected.begin(), expected.end(), [](T a, T b) { return a < b; });
    for (std::size_t i = begin; i < end; ++i)
      ASSERT_EQ(std::memcmp(&data[i], &expected[i - begin], sizeof(T)), 0) << "at " << i << ": " << data[i];
  }
}

TEST(SortHostile, InfinitiesAndExtremesSurviveEveryVectorPath) {
  for (std::size_t n : {40u, 200u, 500u, 100000u}) {
    extremes_survive<Double>(n);
    extremes_survive<Single>(n);
  }
}

// The span forms refuse a short span with 9 before anything is touched,
// however large the count (so they never compute an offset from it).
TEST(SortHostile, SpanFormsRefuseCountsBeyondTheSpan) {
  SortX sort;
  sort.InitNew();
  Guarded<Double> data(4, 1.0);
  std::span<Double> span(&data.first(), 4);
  for (Long num : {5, robustness::kLongMax}) {
    EXPECT_EQ(error_number([&] { sort.VectorSort_Double(span, num); }), err::subscript);
    EXPECT_EQ(error_number([&] { sort.ColumnSort_Double(span, num, 2, 0); }), err::subscript);
  }
  EXPECT_EQ(error_number([&] { sort.ColumnSort_Double(span, 65536, 65536, 0); }), err::subscript);
  EXPECT_TRUE(data.guards_intact());
}

}  // namespace
