// SortX vector sorts: results, orders, trap placement, spans and the SortOrder property.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "orvalisx/error.hpp"
#include "orvalisx/sortx.hpp"
#include "sort/reference_sort.hpp"

namespace orvalisx {
namespace {

using testing::same_bits;

template <class T>
Variant sort_vector(SortX& s, std::vector<T>& v, Long num) {
  T* first = v.empty() ? nullptr : v.data();
  T stand_in{};
  T& data = first ? *first : stand_in;
  if constexpr (std::is_same_v<T, Double>) return s.VectorSort_Double(data, num);
  else if constexpr (std::is_same_v<T, Single>) return s.VectorSort_Single(data, num);
  else if constexpr (std::is_same_v<T, Long>) return s.VectorSort_Long(data, num);
  else return s.VectorSort_Integer(data, num);
}

template <class T>
std::vector<T> sorted(std::vector<T> v, Long order) {
  SortX s;
  s.InitNew();
  s.SortOrder(order);
  Variant result = sort_vector(s, v, static_cast<Long>(v.size()));
  EXPECT_EQ(result.type(), VariantType::Integer);
  EXPECT_EQ(result.to_integer(), 1);
  return v;
}

TEST(VectorSort, KnownResults) {
  EXPECT_EQ(sorted<Long>({3, 1, 2}, 0), (std::vector<Long>{1, 2, 3}));
  EXPECT_EQ(sorted<Long>({3, 1, 2}, 1), (std::vector<Long>{3, 2, 1}));
  for (Long order : {2, -1, 0}) EXPECT_EQ(sorted<Long>({3, 1, 2}, order), (std::vector<Long>{1, 2, 3})) << order;
  EXPECT_EQ(sorted<Integer>({-32768, 32767, 0}, 0), (std::vector<Integer>{-32768, 0, 32767}));
  EXPECT_TRUE(same_bits(sorted<Double>({-0.0, 0.0}, 0), {-0.0, 0.0}));
  EXPECT_TRUE(same_bits(sorted<Double>({-0.0, 0.0}, 1), {0.0, -0.0}));
  const Double nan = std::numeric_limits<Double>::quiet_NaN();
  EXPECT_TRUE(same_bits(sorted<Double>({3, nan, 2, 1}, 0), {3, nan, 1, 2}));
  EXPECT_TRUE(same_bits(sorted<Double>({3, nan, 2, 1}, 1), {2, 1, nan, 3}));
  EXPECT_EQ(sorted<Single>({2.5f, -1.0f, 2.5f, 0.5f}, 0), (std::vector<Single>{-1.0f, 0.5f, 2.5f, 2.5f}));
  EXPECT_EQ(sorted<Double>({4.0}, 1), (std::vector<Double>{4.0}));
}

TEST(VectorSort, ZeroCountTouchesNothing) {
  SortX s;
  std::vector<Long> v{5, 4};
  EXPECT_EQ(s.VectorSort_Long(v[0], 0).to_integer(), 1);
  EXPECT_EQ(v, (std::vector<Long>{5, 4}));
}

template <class T>
Long error_or_result(std::vector<T>& v, Long num) {
  SortX s;
  try {
    return sort_vector(s, v, num).to_integer();
  } catch (const RuntimeError& e) {
    return 1000 + e.number();
  }
}

TEST(VectorSort, NegativeCountFailsAsEachMemberTrapsIt) {
  std::vector<Double> d{2, 1};
  std::vector<Single> f{2, 1};
  std::vector<Long> l{2, 1};
  std::vector<Integer> i{2, 1};
  EXPECT_EQ(error_or_result(d, -1), -1);
  EXPECT_EQ(error_or_result(i, -5), -1);
  EXPECT_EQ(error_or_result(f, -1), 1000 + err::subscript);
  EXPECT_EQ(error_or_result(l, -7), 1000 + err::subscript);
  EXPECT_EQ(d, (std::vector<Double>{2, 1}));
  EXPECT_EQ(f, (std::vector<Single>{2, 1}));
  EXPECT_EQ(l, (std::vector<Long>{2, 1}));
  EXPECT_EQ(i, (std::vector<Integer>{2, 1}));
}

TEST(VectorSort, CountBeyondThirtyTwoBitByteOffsetsIsTrapped) {
  // 2^28 Doubles need byte offsets past 2^31: the view's overflow error, trapped to -1
  // before any element is read.
  std::vector<Double> d{2, 1};
  EXPECT_EQ(error_or_result(d, 268435457), -1);
  EXPECT_EQ(d, (std::vector<Double>{2, 1}));
}

TEST(VectorSort, SpanOverloadsCheckTheLengthFirst) {
  SortX s;
  std::vector<Long> v{3, 2, 1};
  try {
    s.VectorSort_Long(std::span(v), 4);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::subscript);
  }
  try {
    s.VectorSort_Double(std::span<Double>(), 1);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::subscript);
  }
  EXPECT_EQ(v, (std::vector<Long>{3, 2, 1}));
  EXPECT_EQ(s.VectorSort_Long(std::span(v), 2).to_integer(), 1);
  EXPECT_EQ(v, (std::vector<Long>{2, 3, 1}));
  EXPECT_EQ(s.VectorSort_Integer(std::span<Integer>(), 0).to_integer(), 1);
  EXPECT_EQ(s.VectorSort_Double(std::span<Double>(), -1).to_integer(), -1);
}

TEST(SortOrderProperty, NotifiesPersistsAndReloads) {
  EXPECT_EQ(SortX::SortOrder_description, "Sets Sort Order.  0 = ascending, 1 = descending");
  StandaloneContainer form;
  SortX s(form);
  s.InitNew();
  EXPECT_EQ(s.SortOrder(), 0);
  s.SortOrder(-12345);
  s.SortOrder(1);
  EXPECT_EQ(form.changed_properties(), (std::vector<std::string>{"SortOrder"}));
  s.WriteProperties();
  std::stringstream file;
  form.properties().save(file);

  StandaloneContainer reopened;
  reopened.properties().load(file);
  SortX loaded(reopened);
  loaded.ReadProperties();
  EXPECT_EQ(loaded.SortOrder(), 1);
  EXPECT_TRUE(reopened.changed_properties().empty()) << "loading is not a change";

  StandaloneContainer empty;
  SortX fresh(empty);
  fresh.ReadProperties();
  EXPECT_EQ(fresh.SortOrder(), 0) << "a missing key loads its default";
  empty.properties().write("SortOrder", Variant::from_double(1e12), Variant());
  EXPECT_THROW(fresh.ReadProperties(), RuntimeError) << "a stored value outside Long";
}

}  // namespace
}  // namespace orvalisx
