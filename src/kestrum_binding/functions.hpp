// Typed calls of the Kestrum functions through the binding.
#ifndef ORVALISX_SRC_KESTRUM_BINDING_FUNCTIONS_HPP_
#define ORVALISX_SRC_KESTRUM_BINDING_FUNCTIONS_HPP_

#include <kestrum.h>

#include <optional>

#include "frame/float_check.hpp"
#include "kestrum_binding/binding.hpp"

namespace orvalisx::detail::kestrum {

/// Calls Kestrum's function with the member's float flags kept aside, so
/// that flags the library raises do not count against the member.
template <class Fn, class... Args>
auto call(Entry<Fn>& entry, Args... args) {
  Fn* function = entry.get();
  ForeignFpScope scope;
  return function(args...);
}

inline int32_t realft(double* data, int32_t count, int32_t direction) {
  static Entry<decltype(::realft)> entry("realft");
  return call(entry, data, count, direction);
}

/// realft_split, or nullopt when the library predates it (the caller then
/// interleaves the arrays for realft).
inline std::optional<int32_t> realft_split(double* real, double* imaginary, int32_t points,
                                           int32_t direction) {
  static Entry<decltype(::realft_split)> entry("realft_split");
  auto* function = entry.find();
  if (function == nullptr) return std::nullopt;
  ForeignFpScope scope;
  return function(real, imaginary, points, direction);
}

/// realft_wisdom_file's status, KESTRUM_WISDOM_NOT_READ when the library predates it.
inline int32_t realft_wisdom_file() {
  static Entry<decltype(::realft_wisdom_file)> entry("realft_wisdom_file");
  auto* function = entry.find();
  return function == nullptr ? KESTRUM_WISDOM_NOT_READ : function();
}

inline int32_t c_rootfind(const kestrum_function* f, double x1, double x2, double xacc, double* eval_x,
                          double* eval_y) {
  static Entry<decltype(::c_rootfind)> entry("c_rootfind");
  return call(entry, f, x1, x2, xacc, eval_x, eval_y);
}

inline int32_t c_minmaxfind(const kestrum_function* f, double x1, double x2, double xacc, double* eval_x,
                            double* eval_y) {
  static Entry<decltype(::c_minmaxfind)> entry("c_minmaxfind");
  return call(entry, f, x1, x2, xacc, eval_x, eval_y);
}

inline int32_t matrix_invert(double* a, int32_t order) {
  static Entry<decltype(::matrix_invert)> entry("matrix_invert");
  return call(entry, a, order);
}

inline int32_t LS_FUNC3(double* x, double* y, double* sig, int32_t npts, double* coef, int32_t* flags,
                        int32_t ncoef, double* eval_x, double* eval_y, double* basis, double* chisq,
                        const kestrum_function* model) {
  static Entry<decltype(::LS_FUNC3)> entry("LS_FUNC3");
  return call(entry, x, y, sig, npts, coef, flags, ncoef, eval_x, eval_y, basis, chisq, model);
}

inline int32_t LS_FUNC3_POLYNOMIAL(double* x, double* y, double* sig, int32_t npts, double* coef,
                                   int32_t* flags, int32_t ncoef, double* eval_x, double* eval_y,
                                   double* basis, double* chisq, const kestrum_function* model) {
  static Entry<decltype(::LS_FUNC3_POLYNOMIAL)> entry("LS_FUNC3_POLYNOMIAL");
  return call(entry, x, y, sig, npts, coef, flags, ncoef, eval_x, eval_y, basis, chisq, model);
}

/// LS_FUNC3_ITERATIONS: the iterations of the thread's last LS_FUNC3 or
/// LS_FUNC3_POLYNOMIAL call, or nullopt when the library predates it.
inline std::optional<int32_t> LS_FUNC3_ITERATIONS() {
  static Entry<decltype(::LS_FUNC3_ITERATIONS)> entry("LS_FUNC3_ITERATIONS");
  auto* function = entry.find();
  if (function == nullptr) return std::nullopt;
  return function();
}

}  // namespace orvalisx::detail::kestrum

#endif  // ORVALISX_SRC_KESTRUM_BINDING_FUNCTIONS_HPP_
