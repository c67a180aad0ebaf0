// The working point arrays of FitData, kept per thread between fits.
#ifndef ORVALISX_SRC_LEASTSQ_POINT_ARRAYS_HPP_
#define ORVALISX_SRC_LEASTSQ_POINT_ARRAYS_HPP_

#include <cstddef>
#include <memory>

#include "orvalisx/types.hpp"

namespace orvalisx::detail::leastsq {

/// The abscissas, ordinates and standard deviations of one fit, each with
/// slots 0..numpoints, slot 0 holding 0.0 and the rest for the caller to
/// fill. The storage of the thread's last fit of up to kKeptPoints points
/// is kept for its next one, so that repeated fits allocate nothing and
/// touch no fresh pages; a fit started while another of the thread's fits
/// holds it (from inside its model) gets storage of its own. A negative
/// numpoints raises the subscript error (9), exhausted memory error 7.
class PointArrays {
 public:
  static constexpr std::size_t kKeptPoints = std::size_t{1} << 20;

  explicit PointArrays(Long numpoints);
  ~PointArrays();
  PointArrays(const PointArrays&) = delete;
  PointArrays& operator=(const PointArrays&) = delete;

  Double* abscissa() const { return slots_; }
  Double* ordinate() const { return slots_ + stride_; }
  Double* deviation() const { return slots_ + 2 * stride_; }

 private:
  std::unique_ptr<Double[]> own_;  // this fit's storage, when not the thread's kept one
  bool holds_kept_ = false;
  std::size_t stride_ = 0;
  Double* slots_ = nullptr;
};

}  // namespace orvalisx::detail::leastsq

#endif  // ORVALISX_SRC_LEASTSQ_POINT_ARRAYS_HPP_
