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

/// Clears every exception flag. On x86-64 this avoids the x87 environment
/// round trip of feclearexcept, which costs several times as much.
inline void clear_all_fp_flags() {
#if defined(__x86_64__)
  unsigned int mxcsr;
  asm volatile("fnclex\n\tstmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~0x3Fu;  // the six SSE exception flags
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

/// Makes the host's flags visible to no check of a member and gives the host
/// back exactly its own flags on exit, so the library neither sees nor leaves
/// stray flags. Only the checked flags are ever tested inside a member, so
/// they are cleared on entry only when the host had one of them set, and the
/// flags are only written on exit when the member changed them (testing the
/// flags is cheap, writing them is not).
class FpGuard {
 public:
  FpGuard() : host_flags_(std::fetestexcept(FE_ALL_EXCEPT)) {
    if (host_flags_ & kCheckedFlags) clear_all_fp_flags();
  }
  ~FpGuard() {
    if (std::fetestexcept(FE_ALL_EXCEPT) == host_flags_) return;
    clear_all_fp_flags();
    if (host_flags_ != 0) std::feraiseexcept(host_flags_);
  }
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;

 private:
  int host_flags_;
};

/// Around a call into the companion library: flags it raises do not count
/// against the member, and the member's own flags survive it. Only the
/// checked flags matter inside a member (the guard of the member restores all
/// of the host's flags on exit), so only they are put back, and only when the
/// library changed them.
class ForeignFpScope {
 public:
  ForeignFpScope() : member_flags_(std::fetestexcept(kCheckedFlags)) {}
  ~ForeignFpScope() {
    int now = std::fetestexcept(kCheckedFlags);
    if (now == member_flags_) [[likely]]
      return;
    if (int raised = now & ~member_flags_) std::feclearexcept(raised);
    if (int lost = member_flags_ & ~now) std::feraiseexcept(lost);
  }
  ForeignFpScope(const ForeignFpScope&) = delete;
  ForeignFpScope& operator=(const ForeignFpScope&) = delete;

 private:
  int member_flags_;
};

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_
