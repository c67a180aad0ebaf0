// RootX: the evaluation-cell properties, their persistence, and the two searches.
#include "orvalisx/rootx.hpp"

#include "frame/member.hpp"
#include "frame/thread_state.hpp"
#include "kestrum_binding/functions.hpp"
#include "kestrum_binding/host_function.hpp"

namespace orvalisx {

namespace {

constexpr std::string_view kXxKey = "xx";
constexpr std::string_view kYyKey = "yy";

using SearchRoutine = int32_t (*)(const kestrum_function*, double, double, double, double*, double*);

/// One call of a Kestrum search on the thread's cells; the cells go to
/// Xfinal and Yfinal once it has returned, unless the host function threw.
Long search(SearchRoutine routine, Double x1, Double x2, Double xacc, Double& Xfinal, Double& Yfinal,
            const UserFunc& userfunc) {
  return detail::run_member([&] {
    detail::kestrum::HostFunction host(userfunc);
    detail::ThreadState& cells = detail::thread_state();
    const Long status = routine(userfunc ? host.abi() : nullptr, x1, x2, xacc, &cells.eval_x, &cells.eval_y);
    host.rethrow();
    Xfinal = cells.eval_x;
    Yfinal = cells.eval_y;
    return status;
  });
}

}  // namespace

RootX::RootX(Container& container) : Control("RootX", container) {}

void RootX::InitNew() {
  xx_copy_ = 0.0;
  yy_copy_ = 0.0;
}

void RootX::ReadProperties() {
  xx_copy_ = load_double(kXxKey);
  yy_copy_ = load_double(kYyKey);
}

void RootX::WriteProperties() {
  save(kXxKey, Variant::from_double(xx_copy_));
  save(kYyKey, Variant::from_double(yy_copy_));
}

Double RootX::xx() {
  xx_copy_ = detail::thread_state().eval_x;
  return xx_copy_;
}

void RootX::xx(Double value) {
  if (!run_mode()) raise_error(err::set_refused_design_mode);
  set_property(xx_copy_, value, kXxKey);
}

Double RootX::yy() {
  yy_copy_ = detail::thread_state().eval_y;
  return yy_copy_;
}

void RootX::yy(Double value) {
  if (!run_mode()) raise_error(err::set_refused_design_mode);
  detail::thread_state().eval_y = value;
  set_property(yy_copy_, value, kYyKey);
}

Long RootX::rootfind(Double initX1, Double initX2, Double xacc, Double& Xfinal, Double& Yfinal,
                     const UserFunc& userfunc) {
  return search(&detail::kestrum::c_rootfind, initX1, initX2, xacc, Xfinal, Yfinal, userfunc);
}

Long RootX::minmaxfind(Double initX1, Double initX2, Double xacc, Double& Xfinal, Double& Yfinal,
                       const UserFunc& userfunc) {
  return search(&detail::kestrum::c_minmaxfind, initX1, initX2, xacc, Xfinal, Yfinal, userfunc);
}

}  // namespace orvalisx
