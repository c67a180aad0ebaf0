// SortX: its property, its persistence and its sort members.
#include "orvalisx/sortx.hpp"

#include "frame/member.hpp"
#include "frame/span_args.hpp"
#include "frame/thread_state.hpp"
#include "sort/column_sort.hpp"
#include "sort/vector_sort.hpp"

namespace orvalisx {

namespace {

using detail::sort::TrapPlacement;

constexpr std::string_view kSortOrderKey = "SortOrder";

using detail::first_of;
using detail::require_elements;
using detail::table_elements;

template <class T, TrapPlacement kTrap>
Variant vector_sort_span(std::span<T> data, Long num, Long sort_order) {
  require_elements(data.size(), num);
  T stand_in{};
  return detail::sort::vector_sort<T, kTrap>(first_of(data, stand_in), num, sort_order);
}

template <class T>
Long column_sort_span(std::span<T> data, Long numrows, Long numcol, Long sort_col, Long sort_order) {
  require_elements(data.size(), table_elements(numrows, numcol));
  T stand_in{};
  return detail::sort::column_sort(first_of(data, stand_in), numrows, numcol, sort_col, sort_order);
}

}  // namespace

SortX::SortX(Container& container) : Control("SortX", container) {}

void SortX::InitNew() { sort_order_ = 0; }

void SortX::ReadProperties() { sort_order_ = load_long(kSortOrderKey); }

void SortX::WriteProperties() { save(kSortOrderKey, Variant::from_long(sort_order_)); }

void SortX::SortOrder(Long value) {
  sort_order_ = value;
  changed(kSortOrderKey);
}

void SortX::is_c_code(Boolean value) { detail::thread_state().is_c_code = value; }

Variant SortX::VectorSort_Double(Double& Data, Long num) {
  return detail::sort::vector_sort<Double, TrapPlacement::BeforeWorkingVectors>(Data, num, SortOrder());
}
Variant SortX::VectorSort_Single(Single& Datad, Long num) {
  return detail::sort::vector_sort<Single, TrapPlacement::AfterWorkingVectors>(Datad, num, SortOrder());
}
Variant SortX::VectorSort_Long(Long& Data, Long num) {
  return detail::sort::vector_sort<Long, TrapPlacement::AfterWorkingVectors>(Data, num, SortOrder());
}
Variant SortX::VectorSort_Integer(Integer& Data, Long num) {
  return detail::sort::vector_sort<Integer, TrapPlacement::BeforeWorkingVectors>(Data, num, SortOrder());
}

Variant SortX::VectorSort_Double(std::span<Double> Data, Long num) {
  return vector_sort_span<Double, TrapPlacement::BeforeWorkingVectors>(Data, num, SortOrder());
}
Variant SortX::VectorSort_Single(std::span<Single> Datad, Long num) {
  return vector_sort_span<Single, TrapPlacement::AfterWorkingVectors>(Datad, num, SortOrder());
}
Variant SortX::VectorSort_Long(std::span<Long> Data, Long num) {
  return vector_sort_span<Long, TrapPlacement::AfterWorkingVectors>(Data, num, SortOrder());
}
Variant SortX::VectorSort_Integer(std::span<Integer> Data, Long num) {
  return vector_sort_span<Integer, TrapPlacement::BeforeWorkingVectors>(Data, num, SortOrder());
}

Long SortX::ColumnSort_Double(Double& Data, Long numrows, Long numcol, Long SortCol) {
  return detail::sort::column_sort(Data, numrows, numcol, SortCol, SortOrder());
}
Long SortX::ColumnSort_Single(Single& Data, Long numrows, Long numcol, Long SortCol) {
  return detail::sort::column_sort(Data, numrows, numcol, SortCol, SortOrder());
}
Long SortX::ColumnSort_Long(Long& Data, Long numrows, Long numcol, Long SortCol) {
  return detail::sort::column_sort(Data, numrows, numcol, SortCol, SortOrder());
}
Long SortX::ColumnSort_Integer(Integer& Data, Long numrows, Long numcol, Long SortCol) {
  return detail::sort::column_sort(Data, numrows, numcol, SortCol, SortOrder());
}

Long SortX::ColumnSort_Double(std::span<Double> Data, Long numrows, Long numcol, Long SortCol) {
  return column_sort_span(Data, numrows, numcol, SortCol, SortOrder());
}
Long SortX::ColumnSort_Single(std::span<Single> Data, Long numrows, Long numcol, Long SortCol) {
  return column_sort_span(Data, numrows, numcol, SortCol, SortOrder());
}
Long SortX::ColumnSort_Long(std::span<Long> Data, Long numrows, Long numcol, Long SortCol) {
  return column_sort_span(Data, numrows, numcol, SortCol, SortOrder());
}
Long SortX::ColumnSort_Integer(std::span<Integer> Data, Long numrows, Long numcol, Long SortCol) {
  return column_sort_span(Data, numrows, numcol, SortCol, SortOrder());
}

}  // namespace orvalisx
