// LeastSqX: its properties, its persistence and access to the thread's fitted model.
#include "orvalisx/leastsqx.hpp"

#include <array>

#include "frame/member.hpp"
#include "frame/thread_state.hpp"
#include "leastsq/coefficient_slots.hpp"
#include "leastsq/fit_workspace.hpp"
#include "leastsq/polynomial_basis.hpp"

namespace orvalisx {

namespace {

constexpr std::string_view kNumpointsKey = "numpoints";
constexpr std::string_view kNumcoeffKey = "numcoeff";
constexpr std::string_view kXxKey = "xx";
constexpr std::string_view kYyKey = "yy";

using detail::leastsq::kLastCoefficientSlot;
static_assert(std::tuple_size_v<decltype(detail::FitWorkspace::coef_table)> == kLastCoefficientSlot + 1 &&
                  std::tuple_size_v<decltype(detail::FitWorkspace::fit_flags)> == kLastCoefficientSlot + 1,
              "the fit's tables hold slots 0 to kLastCoefficientSlot");

}  // namespace

LeastSqX::LeastSqX(Container& container) : Control("LeastSqX", container) {}

void LeastSqX::InitNew() {
  xx_ = 0.0;
  yy_ = 0.0;
  numpoints_ = 0;
  numcoeff_ = 0;
}

void LeastSqX::ReadProperties() {
  detail::run_member([&] {
    numpoints_ = load_long(kNumpointsKey);
    numcoeff_ = load_long(kNumcoeffKey);
    xx_ = load_double(kXxKey);
    yy_ = load_double(kYyKey);
  });
}

void LeastSqX::WriteProperties() {
  save(kXxKey, Variant::from_double(xx_));
  save(kYyKey, Variant::from_double(yy_));
}

void LeastSqX::polynomial_basis() {
  detail::run_member(
      [] { detail::leastsq::evaluate_polynomial(detail::thread_state(), detail::fit_workspace()); });
}

Double LeastSqX::getcoefficients(Long i) const {
  return detail::run_member([i] {
    Long k;
    if (__builtin_add_overflow(i, 1, &k)) raise_error(err::overflow);
    if (k < 0 || k > kLastCoefficientSlot) raise_error(err::subscript);
    return detail::fit_workspace().coef_table[k];
  });
}

Double LeastSqX::xx() {
  xx_ = detail::thread_state().eval_x;
  return xx_;
}

void LeastSqX::xx(Double value) {
  detail::run_member([&] {
    if (!run_mode()) raise_error(err::set_refused_design_mode);
    set_property(xx_, value, kXxKey);
  });
}

Double LeastSqX::yy() {
  yy_ = detail::thread_state().eval_y;
  return yy_;
}

void LeastSqX::yy(Double value) {
  detail::run_member([&] {
    if (!run_mode()) raise_error(err::set_refused_design_mode);
    detail::thread_state().eval_y = value;
    set_property(yy_, value, kYyKey);
  });
}

void LeastSqX::is_c_code(Boolean value) { detail::thread_state().is_c_code = value; }

Long LeastSqX::setcoefficient(Long i, Double value) {
  if (i < 0 || i > kLastCoefficientSlot) raise_error(err::subscript);
  detail::fit_workspace().coef_table[i] = value;
  return 1;
}

void LeastSqX::set_numcoeff(Long value) {
  set_property(numcoeff_, value, kNumcoeffKey);
  // The count is the value stored, not re-read: the host may have destroyed
  // this control when told of the change.
  detail::fit_workspace().coef_count = value;
}

}  // namespace orvalisx
