// The spline's second-derivative array: resized on every call, values kept, new ones zero.
#ifndef ORVALISX_SRC_SIGPROC_SECOND_DERIVATIVES_HPP_
#define ORVALISX_SRC_SIGPROC_SECOND_DERIVATIVES_HPP_

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "orvalisx/types.hpp"

namespace orvalisx::detail::sigproc {

/// Doubles at indices 0..upper. Growing keeps the existing values and zeroes
/// the new ones; fresh memory comes from calloc, so a huge size that the
/// caller never evaluates costs address space, not a pass over it.
class SecondDerivatives {
 public:
  /// Indices 0..upper from now on; upper < 0 raises 9, exhausted memory 7.
  void resize(Long upper);

  Double* data() { return values_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(Double* p) const { std::free(p); }
  };
  std::unique_ptr<Double[], Free> values_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace orvalisx::detail::sigproc

#endif  // ORVALISX_SRC_SIGPROC_SECOND_DERIVATIVES_HPP_
