// IEEE exception-flag checks after stored results, and the guard around each member.
#ifndef ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_
#define ORVALISX_SRC_FRAME_FLOAT_CHECK_HPP_

#include <bit>
#include <cfenv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/fp_state.hpp"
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
// Neither access moves across the fp_barrier of a result (volatile asm).
namespace fp_flags {
inline constexpr unsigned kInvalid = 0x01, kDivideByZero = 0x04, kOverflow = 0x08;
inline constexpr unsigned kChecked = kInvalid | kDivideByZero | kOverflow;
using common::fp_state::read;
using common::fp_state::write;
inline unsigned raised() { return read() & kChecked; }
inline bool division_by_zero(unsigned raised) { return (raised & kDivideByZero) != 0; }
inline void clear_checked() { write(read() & ~kChecked); }
/// The whole state (flags and modes), to give back later.
using Saved = unsigned;
inline Saved save() { return read(); }
inline void restore(Saved saved) {
  if (read() != saved) write(saved);
}
/// Clears the checked flags when the host left one pending; inexact,
/// underflow and denormal stay as they are (no check reads them).
inline void hide_checked(Saved saved) {
  if (saved & kChecked) [[unlikely]]
    write(saved & ~kChecked);
}
/// Hides the checked flags (the host's and any raised since) and gives the
/// host's other flags back, to start a guard over a state saved earlier.
inline void resume(Saved saved) { write(saved & ~kChecked); }
/// True when the saved state rounds to nearest (the rounding-control bits).
inline bool rounds_to_nearest(Saved saved) { return (saved & 0x6000u) == 0; }

/// Lifts the host's flush-to-zero and denormals-are-zero modes for its
/// lifetime: under them comparisons see subnormals as zeros and vector
/// min/max return zeros for them, so a sort would misorder or lose keys.
class KeepSubnormals {
 public:
  KeepSubnormals() : lifted_(read() & kFlushModes) {
    if (lifted_ != 0) [[unlikely]]
      write(read() & ~kFlushModes);
  }
  ~KeepSubnormals() {
    if (lifted_ != 0) [[unlikely]]
      write(read() | lifted_);
  }
  KeepSubnormals(const KeepSubnormals&) = delete;
  KeepSubnormals& operator=(const KeepSubnormals&) = delete;

 private:
  static constexpr unsigned kFlushModes = 0x8040;  // flush-to-zero, denormals-are-zero
  unsigned lifted_;
};
}  // namespace fp_flags
#else
namespace fp_flags {
inline constexpr int kChecked = FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO;
inline int raised() { return std::fetestexcept(kChecked); }
inline bool division_by_zero(int raised) { return (raised & FE_DIVBYZERO) != 0; }
inline void clear_checked() { std::feclearexcept(kChecked); }
struct Saved {
  std::fexcept_t flags;
  int checked_pending;
};
inline Saved save() {
  Saved saved;
  std::fegetexceptflag(&saved.flags, FE_ALL_EXCEPT);
  saved.checked_pending = raised();
  return saved;
}
inline void restore(const Saved& saved) { std::fesetexceptflag(&saved.flags, FE_ALL_EXCEPT); }
inline void hide_checked(const Saved& saved) {
  if (saved.checked_pending != 0) clear_checked();
}
inline void resume(const Saved& saved) {
  restore(saved);
  clear_checked();
}
inline bool rounds_to_nearest(const Saved&) { return std::fegetround() == FE_TONEAREST; }

/// Elsewhere no flush modes are known to lift.
struct KeepSubnormals {};
}  // namespace fp_flags
#endif

/// True when value is neither an infinity nor a NaN, told from its bits
/// alone, so that the test itself raises no flag.
template <class T>
bool is_finite_bits(T value) {
  static_assert(std::numeric_limits<T>::is_iec559);
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  constexpr Bits kExponent = sizeof(T) == 8 ? Bits{0x7FF0000000000000} : Bits{0x7F800000};
  return (std::bit_cast<Bits>(value) & kExponent) != kExponent;
}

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

/// Hides the host's pending checked flags on entry to a member and gives the
/// host back exactly its own flags on exit, so the library neither sees nor
/// leaves stray flags. Inexact and underflow are left alone on entry: the
/// host's are nearly always pending, and clearing them would cost a write
/// to MXCSR on every call.
class FpGuard {
 public:
  FpGuard() : saved_(fp_flags::save()) { fp_flags::hide_checked(saved_); }
  /// Starts the guard over the host's state saved earlier in the call: the
  /// checked flags are hidden whoever raised them, and the host gets exactly
  /// host back on exit.
  explicit FpGuard(const fp_flags::Saved& host) : saved_(host) { fp_flags::resume(host); }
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
