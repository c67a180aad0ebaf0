// A thread's floating-point state: its flags and modes, read, set, and handed over whole.
#ifndef ORVALISX_COMMON_FP_STATE_HPP_
#define ORVALISX_COMMON_FP_STATE_HPP_

#if !(defined(__x86_64__) && defined(__SSE2__))
#include <cfenv>
#endif

namespace orvalisx::common {

namespace fp_state {
#if defined(__x86_64__) && defined(__SSE2__)
// On x86-64 every floating-point operation of both libraries (FFTW's
// included) runs on SSE, so MXCSR is the thread's whole state: flags and
// modes (rounding, flush-to-zero, denormals-are-zero, masks). The accesses
// are volatile asm: the compiler may neither merge two reads nor move one
// across another.
inline unsigned read() {
  unsigned state;
  asm volatile("stmxcsr %0" : "=m"(state));
  return state;
}
inline void write(unsigned state) { asm volatile("ldmxcsr %0" : : "m"(state)); }

inline constexpr unsigned kAllFlags = 0x3F;
using Modes = unsigned;
using Flags = unsigned;
/// This thread's modes and masks, without its flags.
inline Modes modes() { return read() & ~kAllFlags; }
/// This thread's pending flags, all six.
inline Flags pending() { return read() & kAllFlags; }
/// Puts this thread under modes with every flag clear; returns its own state.
inline Modes enter(Modes modes) {
  const unsigned own = read();
  if (own != modes) write(modes);
  return own;
}
/// The flags raised since enter, and the thread's own state back.
inline Flags leave(Modes own) {
  const unsigned now = read();
  if (now != own) write(own);
  return now & kAllFlags;
}
/// Sets flags on this thread, as if the operations that raised them had run here.
inline void raise(Flags flags) {
  const unsigned now = read();
  if ((flags & ~now) != 0) write(now | flags);
}
#else
using Modes = std::fenv_t;
using Flags = int;
inline Modes modes() {
  Modes current;
  std::fegetenv(&current);
  return current;
}
inline Flags pending() { return std::fetestexcept(FE_ALL_EXCEPT); }
inline Modes enter(const Modes& modes) {
  Modes own = fp_state::modes();
  std::fesetenv(&modes);
  std::feclearexcept(FE_ALL_EXCEPT);
  return own;
}
inline Flags leave(const Modes& own) {
  const Flags raised = pending();
  std::fesetenv(&own);
  return raised;
}
inline void raise(Flags flags) {
  if ((flags & ~pending()) != 0) std::feraiseexcept(flags);
}
#endif
}  // namespace fp_state

}  // namespace orvalisx::common

#endif  // ORVALISX_COMMON_FP_STATE_HPP_
