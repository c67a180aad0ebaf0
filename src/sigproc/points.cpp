// The caller's interpolation points.
#include "sigproc/points.hpp"

#include <algorithm>

#include "orvalisx/views.hpp"

namespace orvalisx::detail::sigproc {

namespace {

/// The start of count elements from x through a view of 8-byte reals.
const Double* first_of(const Double& x, Long count) {
  cpointer_double view;
  view.setpointer(const_cast<Double&>(x));
  return view.range(0, std::min(count, kReachable));
}

}  // namespace

Points::Points(const Double& x, const Double& y, Long count)
    : x_(first_of(x, count)), y_(first_of(y, count)), count_(count) {}

Long Points::first_at_or_above(Long first, Double xwant) const {
  const Long end = std::min(count_, kReachable);
  const Long found = sigproc::first_at_or_above(x_, first, end, xwant);
  if (found == end && end < count_) raise_error(err::overflow);
  return found;
}

}  // namespace orvalisx::detail::sigproc
