// IEEE exception-flag checks after stored results, and the guard around each member.
#ifndef ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_
#define ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_

#include <cfenv>

#include "orvalisx/error.hpp"

namespace orvalisx::detail {

inline constexpr int kCheckedFlags = FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO;

/// Forces value to be computed here: the optimiser may not move the
/// arithmetic that produced it past this point, nor fold it away.
template <class T>
inline void fp_barrier(T& value) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("" : "+x"(value));
#elif defined(__aarch64__)
  asm volatile("" : "+w"(value));
#else
  asm volatile("" : "+m"(value));
#endif
}

/// Raises 11 for a division by zero, 6 for an invalid operation or an
/// overflow, when one of them has happened since the flags were last clear.
inline void check_fp_flags() {
  int raised = std::fetestexcept(kCheckedFlags);
  if (raised != 0) [[unlikely]] {
    std::feclearexcept(kCheckedFlags);
    raise_error((raised & FE_DIVBYZERO) ? err::division_by_zero : err::overflow);
  }
}

/// True when a checked flag is set (for block checks that then redo the
/// block element by element to find the first fault).
inline bool fp_flags_raised() { return std::fetestexcept(kCheckedFlags) != 0; }

/// The value of a result about to be stored, after the flag test.
template <class T>
inline T checked(T value) {
  fp_barrier(value);
  check_fp_flags();
  return value;
}

/// Clears the flags on entry to a member and gives the host back its own
/// flags on exit, so the library neither sees nor leaves stray flags.
class FpGuard {
 public:
  FpGuard() {
    std::fegetexceptflag(&saved_, FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
  }
  ~FpGuard() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;

 private:
  std::fexcept_t saved_;
};

/// Around a call into the companion library: flags it raises do not count
/// against the member, and the member's own flags survive it.
class ForeignFpScope {
 public:
  ForeignFpScope() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~ForeignFpScope() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ForeignFpScope(const ForeignFpScope&) = delete;
  ForeignFpScope& operator=(const ForeignFpScope&) = delete;

 private:
  std::fexcept_t saved_;
};

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_
