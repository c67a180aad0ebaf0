// Working arrays of a member: bounds lower..upper, zero-filled, allocation errors as run-time errors.
#ifndef ORVALISX_SRC_FRAME_WORK_ARRAY_HPP_
#define ORVALISX_SRC_FRAME_WORK_ARRAY_HPP_

#include <cstdint>
#include <memory>
#include <new>

#include "orvalisx/error.hpp"

namespace orvalisx::detail {

/// An array with positions lower to upper. Creating one with upper below
/// lower raises the subscript error (9); exhausted memory raises 7.
template <class T>
class WorkArray {
 public:
  WorkArray() = default;
  WorkArray(Long lower, Long upper) { redim(lower, upper); }

  /// Replaces the contents with zeros over lower..upper.
  void redim(Long lower, Long upper) {
    if (upper < lower) raise_error(err::subscript);
    std::int64_t count = std::int64_t{upper} - lower + 1;
    T* fresh = new (std::nothrow) T[static_cast<std::size_t>(count)]();
    if (fresh == nullptr) raise_error(err::out_of_memory);
    data_.reset(fresh);
    lower_ = lower;
    upper_ = upper;
  }

  /// Position i, which the caller has kept within the bounds.
  T& operator[](Long i) { return data_[static_cast<std::size_t>(std::int64_t{i} - lower_)]; }
  const T& operator[](Long i) const {
    return data_[static_cast<std::size_t>(std::int64_t{i} - lower_)];
  }
  /// Position i; the subscript error (9) when it lies outside the bounds.
  T& at(Long i) {
    if (i < lower_ || i > upper_ || !data_) raise_error(err::subscript);
    return (*this)[i];
  }

  /// The element at position lower.
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  Long lower() const { return lower_; }
  Long upper() const { return upper_; }
  bool empty() const { return !data_; }

 private:
  std::unique_ptr<T[]> data_;
  Long lower_ = 0;
  Long upper_ = -1;
};

/// Scratch memory of n elements left uninitialised; exhausted memory raises 7.
template <class T>
std::unique_ptr<T[]> uninitialized_buffer(std::size_t n) {
  try {
    return std::make_unique_for_overwrite<T[]>(n);
  } catch (const std::bad_alloc&) {
    raise_error(err::out_of_memory);
  }
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_WORK_ARRAY_HPP_
