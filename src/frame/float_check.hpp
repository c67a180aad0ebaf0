// IEEE exception-flag checks after stored results, and the guard around each member.
#ifndef ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_
#define ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_

#include <cfenv>

#include "orvalisx/error.hpp"

namespace orvalisx::detail {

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

#if defined(__x86_64__) && defined(__SSE2__)
// On x86-64 every Double and Single operation of the library runs on SSE, so
// the flags live in MXCSR; reading and writing it directly costs a few
// cycles, where the <cfenv> calls also save and reload the x87 environment.
namespace fp_flags {
inline constexpr unsigned kInvalid = 0x01, kDivideByZero = 0x04, kOverflow = 0x08, kAll = 0x3F;
inline unsigned read() { return __builtin_ia32_stmxcsr(); }
inline void write(unsigned state) { __builtin_ia32_ldmxcsr(state); }
inline unsigned raised() { return read() & (kInvalid | kDivideByZero | kOverflow); }
inline bool division_by_zero(unsigned raised) { return (raised & kDivideByZero) != 0; }
inline void clear_checked() { write(read() & ~(kInvalid | kDivideByZero | kOverflow)); }
/// The whole state (flags and modes), to give back later.
using Saved = unsigned;
inline Saved save() { return read(); }
inline void restore(Saved saved) {
  if (read() != saved) write(saved);
}
inline void clear_all(Saved saved) {
  if (saved & kAll) write(saved & ~kAll);
}
}  // namespace fp_flags
#else
namespace fp_flags {
inline int raised() { return std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO); }
inline bool division_by_zero(int raised) { return (raised & FE_DIVBYZERO) != 0; }
inline void clear_checked() { std::feclearexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO); }
using Saved = std::fexcept_t;
inline Saved save() {
  Saved saved;
  std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
  return saved;
}
inline void restore(const Saved& saved) { std::fesetexceptflag(&saved, FE_ALL_EXCEPT); }
inline void clear_all(const Saved&) { std::feclearexcept(FE_ALL_EXCEPT); }
}  // namespace fp_flags
#endif

/// Raises 11 for a division by zero, 6 for an invalid operation or an
/// overflow, when one of them has happened since the flags were last clear.
inline void check_fp_flags() {
  auto raised = fp_flags::raised();
  if (raised != 0) [[unlikely]] {
    fp_flags::clear_checked();
    raise_error(fp_flags::division_by_zero(raised) ? err::division_by_zero : err::overflow);
  }
}

/// True when a checked flag is set (for block checks that then redo the
/// block element by element to find the first fault).
inline bool fp_flags_raised() { return fp_flags::raised() != 0; }

/// Clears the checked flags (after a block check found one and before the
/// block is redone element by element).
inline void clear_fp_flags() { fp_flags::clear_checked(); }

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
  FpGuard() : saved_(fp_flags::save()) { fp_flags::clear_all(saved_); }
  ~FpGuard() { fp_flags::restore(saved_); }
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;

 private:
  fp_flags::Saved saved_;
};

/// Around a call into the companion library: flags it raises do not count
/// against the member, and the member's own flags survive it.
class ForeignFpScope {
 public:
  ForeignFpScope() : saved_(fp_flags::save()) {}
  ~ForeignFpScope() { fp_flags::restore(saved_); }
  ForeignFpScope(const ForeignFpScope&) = delete;
  ForeignFpScope& operator=(const ForeignFpScope&) = delete;

 private:
  fp_flags::Saved saved_;
};

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_
