// The vector sorts: copy, engine, write back in ascending or descending order.
#ifndef ORVALISX_SRC_SORT_VECTOR_SORT_HPP_
#define ORVALISX_SRC_SORT_VECTOR_SORT_HPP_

#include "frame/member.hpp"
#include "orvalisx/types.hpp"
#include "orvalisx/views.hpp"
#include "sort/parallel_vector_sort.hpp"

namespace orvalisx::detail::sort {

/// Where a vector sort sets its error trap: before it creates its working
/// vectors (their failures give -1) or after (their failures reach the caller).
enum class TrapPlacement { BeforeWorkingVectors, AfterWorkingVectors };

/// Sorts num elements from data in place; sort_order 1 writes them descending.
template <class T, TrapPlacement kTrap>
Variant vector_sort(T& data, Long num, Long sort_order) {
  // Short vectors raise no float flag, make no storage and cannot fail
  // (ValueSort::sort_short): no guard and no trap, whose reads and writes of
  // the float state would cost more than the sort.
  if (num >= 0 && static_cast<std::size_t>(num) < kShortStretch) {
    cpointer<T> view;
    view.setpointer(data);
    ValueSort<T>::sort_short(view.range(0, num), static_cast<std::size_t>(num), sort_order == 1);
    return Variant::from_integer(1);
  }
  const Variant failed = Variant::from_integer(-1);
  auto sort_with = [&](VectorEngine<T>& work) {
    cpointer<T> view;
    view.setpointer(data);
    T* elements = view.range(0, num);
    if (num > 0) work.run(elements, sort_order == 1);
    return Variant::from_integer(1);
  };
  if constexpr (kTrap == TrapPlacement::BeforeWorkingVectors) {
    return run_trapped(failed, [&] {
      VectorEngine<T> work(num);
      return sort_with(work);
    });
  } else {
    return run_member([&] {
      VectorEngine<T> work(num);
      return trapped(failed, [&] { return sort_with(work); });
    });
  }
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_VECTOR_SORT_HPP_
