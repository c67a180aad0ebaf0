// The spline's second-derivative array.
#include "sigproc/second_derivatives.hpp"

#include <cstring>

#include "orvalisx/error.hpp"

namespace orvalisx::detail::sigproc {

void SecondDerivatives::resize(Long upper) {
  if (upper < 0) raise_error(err::subscript);
  const std::size_t wanted = static_cast<std::size_t>(upper) + 1;
  if (wanted > capacity_) {
    auto* fresh = static_cast<Double*>(std::calloc(wanted, sizeof(Double)));
    if (fresh == nullptr) raise_error(err::out_of_memory);
    if (size_ > 0) std::memcpy(fresh, values_.get(), size_ * sizeof(Double));
    values_.reset(fresh);
    capacity_ = wanted;
  } else if (wanted > size_) {
    std::memset(values_.get() + size_, 0, (wanted - size_) * sizeof(Double));
  }
  size_ = wanted;
}

}  // namespace orvalisx::detail::sigproc
