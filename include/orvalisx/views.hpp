// Typed views over caller memory: indexed and (row, column) access with 32-bit offsets.
#ifndef ORVALISX_VIEWS_HPP_
#define ORVALISX_VIEWS_HPP_

#include <cstring>

#include "orvalisx/error.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

namespace detail {
/// The calling thread's layout switch (is_c_code); True selects row-major.
/// The address is that thread's own: read through it at once, never keep it.
ORVALISX_API const Boolean* layout_switch() noexcept;

/// a * b + c in 32 bits; raises the overflow error (6) when it does not fit.
inline Long checked_offset(Long a, Long b, Long c) {
  Long product, sum;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
    raise_error(err::overflow);
  return sum;
}
}  // namespace detail

/// A view of caller elements of type T, reached by offset from a first element
/// or by (row, column) under the calling thread's layout switch.
///
/// Offsets are in elements and may be negative; byte offsets are 32-bit and
/// raise the overflow error (6) when they do not fit. No offset is compared
/// with the caller's array: the caller supplies every element a member reaches.
/// A view that was never pointed reads 0 and writes nothing.
template <class T>
class cpointer {
 public:
  /// The width in bytes of one element: 8, 4, 4 or 2.
  static constexpr Long element_width = sizeof(T);

  /// Points the view at x; the extents stay as they were.
  void setpointer(T& x) {
    base_ = reinterpret_cast<unsigned char*>(&x);
    width_ = element_width;
  }

  /// Points the view at a table with upper bounds (drows, dcols): the row
  /// extent is drows + 1 and the column extent dcols + 1.
  void setpointer_2d(T& x, Long drows, Long dcols) {
    Long rows, cols;
    if (__builtin_add_overflow(drows, 1, &rows) || __builtin_add_overflow(dcols, 1, &cols))
      raise_error(err::overflow);
    row_extent_ = rows;
    column_extent_ = cols;
    setpointer(x);
  }

  /// The element at offset.
  T ptr(Long offset) const {
    T value{};
    if (base_ != nullptr) std::memcpy(&value, address(offset), sizeof(T));
    return value;
  }
  /// Stores value at offset.
  void ptr(Long offset, T value) const {
    if (base_ != nullptr) std::memcpy(address(offset), &value, sizeof(T));
  }

  /// The element at (irow, icol).
  T ptr2d(Long irow, Long icol) const { return ptr(offset_2d(irow, icol)); }
  /// Stores value at (irow, icol).
  void ptr2d(Long irow, Long icol, T value) const { ptr(offset_2d(irow, icol), value); }

  /// Row-major (switch exactly True): dcols * irow + icol. Otherwise
  /// column-major: (drows + 1) * icol + irow. Reads the switch at every call.
  Long offset_2d(Long irow, Long icol) const {
    if (row_major())
      return detail::checked_offset(column_extent_ - 1, irow, icol);
    return detail::checked_offset(row_extent_, icol, irow);
  }

  /// The first of count elements from offset first, for bulk access. Raises
  /// the overflow error exactly when an access to one of them would, and
  /// nullptr for a view that was never pointed.
  T* range(Long first, Long count) const {
    if (base_ == nullptr) return nullptr;
    if (count > 0) (void)address(detail::checked_offset(1, count - 1, first));
    return reinterpret_cast<T*>(address(first));
  }

  /// Whether (row, column) access is row-major now: the calling thread's
  /// switch is exactly True. A view keeps no reference to any thread's switch,
  /// so it may be used on a thread other than the one that made it.
  bool row_major() const { return *detail::layout_switch() == True; }

  /// The element width once pointed, 0 before.
  Long width() const { return width_; }
  /// drows + 1 of the last setpointer_2d, 0 before.
  Long row_extent() const { return row_extent_; }
  /// dcols + 1 of the last setpointer_2d, 0 before.
  Long column_extent() const { return column_extent_; }

 private:
  unsigned char* address(Long offset) const {
    return base_ + detail::checked_offset(offset, width_, 0);
  }

  unsigned char* base_ = nullptr;
  Long width_ = 0;
  Long row_extent_ = 0;
  Long column_extent_ = 0;
};

using cpointer_double = cpointer<Double>;
using cpointer_single = cpointer<Single>;
using cpointer_long = cpointer<Long>;
using cpointer_integer = cpointer<Integer>;

}  // namespace orvalisx

#endif  // ORVALISX_VIEWS_HPP_
