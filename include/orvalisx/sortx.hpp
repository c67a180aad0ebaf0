// SortX: in-place sorts of vectors and of table rows, in four element types.
#ifndef ORVALISX_SORTX_HPP_
#define ORVALISX_SORTX_HPP_

#include <span>
#include <string_view>

#include "orvalisx/control.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// Sorts numbers in the caller's memory, ascending, or descending when
/// SortOrder is 1. Ascending sorts are stable; NaN keys keep their places and
/// the stretches between them are sorted each by itself. A descending sort is
/// the ascending result reversed: NaNs move with the reversal (a NaN at
/// position i of n ends at n-1-i) and equal keys, -0.0 and +0.0 among them,
/// come out in reverse input order.
class ORVALISX_API SortX : public Control {
 public:
  /// The help text of SortOrder.
  static constexpr std::string_view SortOrder_description =
      "Sets Sort Order.  0 = ascending, 1 = descending";

  /// The "created" event; the control belongs to container (default: the thread's own).
  explicit SortX(Container& container = StandaloneContainer::for_thread());

  void InitNew() override;
  void ReadProperties() override;
  void WriteProperties() override;

  ///@{
  /// Sorts rows 0..numrows-1 of a numrows x numcol table by column SortCol.
  /// The table's layout follows is_c_code: row-major with numcol columns, or
  /// column-major with numrows + 1 elements per column. Returns 1, or -1 when
  /// the call failed (negative numrows, exhausted memory, SortCol outside
  /// 0..numcol-1), in which case the table is untouched.
  Long ColumnSort_Double(Double& Data, Long numrows, Long numcol, Long SortCol);
  Long ColumnSort_Single(Single& Data, Long numrows, Long numcol, Long SortCol);
  Long ColumnSort_Long(Long& Data, Long numrows, Long numcol, Long SortCol);
  Long ColumnSort_Integer(Integer& Data, Long numrows, Long numcol, Long SortCol);
  ///@}

  /// Sets the thread's layout switch: True for row-major (C) tables.
  void is_c_code(Boolean value);

  ///@{
  /// Sorts num contiguous elements in place. Returns the Integer 1, or -1 when
  /// the call failed; the Single and Long forms raise the subscript error (9)
  /// for a negative num and error 7 when memory is exhausted.
  Variant VectorSort_Double(Double& Data, Long num);
  Variant VectorSort_Single(Single& Datad, Long num);
  Variant VectorSort_Long(Long& Data, Long num);
  Variant VectorSort_Integer(Integer& Data, Long num);
  ///@}

  ///@{
  /// 1 selects descending order (the ascending result reversed, NaN places
  /// and the order of equal keys included); any other value ascending.
  Long SortOrder() const { return sort_order_; }
  void SortOrder(Long value);
  ///@}

  ///@{
  /// The same members over spans; a span shorter than the elements the
  /// member reaches raises the subscript error (9) before anything is touched.
  Long ColumnSort_Double(std::span<Double> Data, Long numrows, Long numcol, Long SortCol);
  Long ColumnSort_Single(std::span<Single> Data, Long numrows, Long numcol, Long SortCol);
  Long ColumnSort_Long(std::span<Long> Data, Long numrows, Long numcol, Long SortCol);
  Long ColumnSort_Integer(std::span<Integer> Data, Long numrows, Long numcol, Long SortCol);
  Variant VectorSort_Double(std::span<Double> Data, Long num);
  Variant VectorSort_Single(std::span<Single> Datad, Long num);
  Variant VectorSort_Long(std::span<Long> Data, Long num);
  Variant VectorSort_Integer(std::span<Integer> Data, Long num);
  ///@}

 private:
  Long sort_order_ = 0;
};

}  // namespace orvalisx

#endif  // ORVALISX_SORTX_HPP_
