// InterpolationQueries: many queries over one set of points give the members' results bit for bit.
#include <algorithm>
#include <vector>

#include "orvalisx/sigprocx_extras.hpp"
#include "sigproc/sigproc_test_support.hpp"
#include "testing/random_values.hpp"

namespace {

using namespace orvalisx;
using namespace sigproc_test;
using orvalisx::testing::random_values;

// Asks the same list of queries of an InterpolationQueries and of the SigProcX members it mirrors,
// over point sets with one irregularity apiece, and compares the results by bit pattern. Both the
// span form, which fills an array, and the one-query form are tried on the same set object. For
// splines the second derivatives live in the SigProcX passed in, so the first query there must ask
// for the setup and the later ones depend on it. The last test covers bad counts and sizes.
struct PointSet {
  const char* what;
  std::vector<double> x, y;
  bool searches;  // whether the queries may use the binary search
};

std::vector<PointSet> point_sets() {
  std::vector<double> increasing = random_values(300, 1, -5.0, 5.0);
  std::sort(increasing.begin(), increasing.end());
  std::vector<double> repeated = increasing;
  // Copying the left neighbour at 10, 27, 44 and so on keeps the order non-decreasing, so this set
  // may still be searched.
  for (std::size_t i = 10; i < repeated.size(); i += 17) repeated[i] = repeated[i - 1];  // equal neighbours
  std::vector<double> unordered = random_values(300, 2, -5.0, 5.0);
  std::vector<double> with_nan = increasing;
  // A NaN compares false with every number, so the otherwise sorted set no longer has an order to
  // search by.
  with_nan[150] = kNaN;
  std::vector<double> first_out_of_order = increasing;  // the scans start at x[1]: x[0] takes no part
  first_out_of_order[0] = 100.0;
  std::vector<double> signed_zeros{-1.0, -0.0, 0.0, -0.0, 0.0, 2.0};
  std::vector<double> infinite_ends{-kInf, -1.0, 0.0, 1.0, kInf};
  const std::vector<double> y300 = random_values(300, 3, -2.0, 2.0);
  // The flag expects a search when there are at least two points and the abscissae never decrease
  // from x[1] on. Equal values and mixed signed zeros count as ordered.
  return {
      {"increasing", increasing, y300, true},
      {"repeated", repeated, y300, true},
      {"unordered", unordered, y300, false},
      {"a NaN abscissa", with_nan, y300, false},
      {"x[0] above the rest", first_out_of_order, y300, true},
      {"signed zeros", signed_zeros, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, true},
      {"infinite ends", infinite_ends, {1.0, 2.0, 3.0, 4.0, 5.0}, true},
      {"three points", {0.0, 1.0, 2.0}, {1.0, 4.0, 9.0}, true},
      {"two points", {0.0, 2.0}, {1.0, 5.0}, true},
      {"two equal points", {1.0, 1.0}, {1.0, 5.0}, true},
      {"two points, the second NaN", {1.0, kNaN}, {1.0, 5.0}, false},
      {"one point", {3.0}, {7.0}, false},
      {"no points", {}, {}, false},
  };
}

/// Queries inside, at, between and beyond the abscissae, and the special
/// values: at random, then in order up and down (the search looks near the
/// last answer then), steps of one interval and of many.
std::vector<double> queries(const std::vector<double>& x) {
  // The range is wider than the random abscissae's -5 to 5, so some queries fall off either end.
  std::vector<double> q = random_values(500, 4, -7.0, 7.0);
  q.insert(q.end(), x.begin(), x.end());
  std::vector<double> dense = random_values(2000, 5, -6.0, 6.0);
  std::sort(dense.begin(), dense.end());
  q.insert(q.end(), dense.begin(), dense.end());
  q.insert(q.end(), dense.rbegin(), dense.rend());
  // Jumps of 13 intervals put the next answer far from the last one.
  for (std::size_t i = 0; i < x.size(); i += 13) q.push_back(x[i]);
  // The test reads i before decrementing it, so the unsigned index visits size - 1 down to 0 and
  // an empty x gives no pass.
  for (std::size_t i = x.size(); i-- > 0;) q.push_back(x[i]);
  q.insert(q.end(), {kNaN, kInf, -kInf, 0.0, -0.0, 1e308, -1e308, 5e-324});
  return q;
}

::testing::AssertionResult same_bits(double expected, double got, std::size_t i) {
  // Plain equality would not do here: it takes 0.0 and -0.0 as equal, and a NaN as different from
  // itself.
  if (identical(expected, got)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "query " << i << ": the member gives " << expected << ", the queries " << got;
}

TEST(InterpolationQueries, InterpolateGivesTheMembersResultBitForBit) {
  Host host;
  NewSigProcX member(host);
  for (const PointSet& points : point_sets()) {
    SCOPED_TRACE(points.what);
    const auto n = static_cast<Long>(points.x.size());
    const InterpolationQueries set(n, points.x, points.y);
    EXPECT_EQ(set.searches(), points.searches);
    const std::vector<double> wanted = queries(points.x);
    // The filler makes a slot that the batch call failed to write show up as a mismatch.
    std::vector<double> values(wanted.size(), -99.0);
    set.interpolate(wanted, values);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const double expected = member.interpolate(n, points.x, points.y, wanted[i]);
      EXPECT_TRUE(same_bits(expected, values[i], i));
      EXPECT_TRUE(same_bits(expected, set.interpolate(wanted[i]), i));
    }
  }
}

TEST(InterpolationQueries, TheSplineGivesTheMembersResultBitForBit) {
  Host host;
  for (const PointSet& points : point_sets()) {
    SCOPED_TRACE(points.what);
    const auto n = static_cast<Long>(points.x.size());
    const InterpolationQueries set(n, points.x, points.y);
    const std::vector<double> wanted = queries(points.x);
    // The first query computes the second derivatives, the others use them.
    NewSigProcX member(host), queried(host), one_by_one(host);
    std::vector<double> values(wanted.size(), -99.0);
    // The three ways work on separate SigProcX objects, so none can lean on second derivatives
    // that another one computed.
    set.Spline_interpolate(queried, True, wanted, values);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const Boolean initialize = i == 0 ? True : False;
      const double expected = member.Spline_interpolate(initialize, n, points.x, points.y, wanted[i]);
      EXPECT_TRUE(same_bits(expected, values[i], i));
      EXPECT_TRUE(same_bits(expected, set.Spline_interpolate(one_by_one, initialize, wanted[i]), i));
    }
  }
}

TEST(InterpolationQueries, TheMembersErrorsReachTheCallerAsTheyDo) {
  const std::vector<double> x{0.0, 1.0, 2.0}, y{1.0, 2.0, 3.0};
  EXPECT_EQ(error_number([&] { InterpolationQueries(4, x, y); }), err::subscript);
  EXPECT_EQ(error_number([&] { InterpolationQueries(3, x, std::vector<double>(2)); }), err::subscript);
  Host host;
  NewSigProcX spline(host);
  // Construction accepts the negative count: the spline query raises the error, while interpolate
  // gives 0.0.
  const InterpolationQueries negative(-1, x, y);
  EXPECT_EQ(error_number([&] { negative.Spline_interpolate(spline, True, 0.5); }), err::subscript);
  EXPECT_EQ(negative.interpolate(0.5), 0.0);
  const InterpolationQueries set(3, x, y);
  std::vector<double> values(1, -1.0);
  EXPECT_EQ(error_number([&] { set.interpolate(std::vector<double>{0.5, 1.5}, values); }), err::subscript);
  // The size mismatch is found before anything is written, so the one slot that would have fitted
  // keeps its value.
  EXPECT_EQ(values[0], -1.0);
}

}  // namespace
