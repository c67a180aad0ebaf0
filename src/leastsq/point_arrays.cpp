// The working point arrays of FitData: the thread's kept storage or a fit's own.
#include "leastsq/point_arrays.hpp"

#include "frame/work_array.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::detail::leastsq {

namespace {

/// The storage kept for the thread's next fit, and whether a fit holds it.
struct KeptStorage {
  std::unique_ptr<Double[]> slots;
  std::size_t capacity = 0;
  bool held = false;
};

thread_local KeptStorage kept;

}  // namespace

PointArrays::PointArrays(Long numpoints) {
  if (numpoints < 0) raise_error(err::subscript);
  stride_ = static_cast<std::size_t>(numpoints) + 1;
  const std::size_t needed = 3 * stride_;
  if (kept.held) {
    own_ = uninitialized_buffer<Double>(needed);
    slots_ = own_.get();
  } else {
    if (kept.capacity < needed) {
      kept.slots.reset();
      kept.capacity = 0;
      kept.slots = uninitialized_buffer<Double>(needed);
      kept.capacity = needed;
    }
    kept.held = holds_kept_ = true;
    slots_ = kept.slots.get();
  }
  for (Double* slot0 : {abscissa(), ordinate(), deviation()}) *slot0 = 0.0;
}

PointArrays::~PointArrays() {
  if (!holds_kept_) return;
  kept.held = false;
  if (stride_ > kKeptPoints) {
    kept.slots.reset();
    kept.capacity = 0;
  }
}

}  // namespace orvalisx::detail::leastsq
