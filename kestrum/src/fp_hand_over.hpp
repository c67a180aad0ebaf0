// The caller's floating-point modes on the threads that run FFTW's work items, and the flags raised there back on the caller.
#ifndef KESTRUM_SRC_FP_HAND_OVER_HPP_
#define KESTRUM_SRC_FP_HAND_OVER_HPP_

#include <atomic>

#if !(defined(__x86_64__) && defined(__SSE2__))
#include <cfenv>
#endif

namespace kestrum {

/// Floating-point state is per thread. Made on the calling thread before a
/// parallel loop, a hand-over runs each item under the caller's modes
/// (rounding, flush-to-zero, denormals-are-zero, masks), on whichever thread
/// takes it up, and once the loop is done sets on the calling thread the
/// flags the items raised, beside its own pending ones (which oneTBB's
/// switch of modes around its tasks may clear): the flags and results of
/// running every item on the caller. FFTW uses no x87 arithmetic, so on
/// x86-64 MXCSR is the whole state.
class FpHandOver {
#if defined(__x86_64__) && defined(__SSE2__)
  using State = unsigned;
  using Flags = unsigned;
  static constexpr unsigned kFlags = 0x3F;
  static State state() {
    State s;
    asm volatile("stmxcsr %0" : "=m"(s));
    return s;
  }
  static void set(State s) { asm volatile("ldmxcsr %0" : : "m"(s)); }
  static State modes() { return state() & ~kFlags; }
  static Flags pending() { return state() & kFlags; }
  static State enter(State modes) {
    const State own = state();
    if (own != modes) set(modes);
    return own;
  }
  static Flags leave(State own) {
    const State now = state();
    if (now != own) set(own);
    return now & kFlags;
  }
  static void raise(Flags flags) {
    const State now = state();
    if ((flags & ~now) != 0) set(now | flags);
  }
#else
  using State = std::fenv_t;
  using Flags = int;
  static State modes() {
    State s;
    std::fegetenv(&s);
    return s;
  }
  static Flags pending() { return std::fetestexcept(FE_ALL_EXCEPT); }
  static State enter(const State& modes) {
    State own = FpHandOver::modes();
    std::fesetenv(&modes);
    std::feclearexcept(FE_ALL_EXCEPT);
    return own;
  }
  static Flags leave(const State& own) {
    const Flags raised = pending();
    std::fesetenv(&own);
    return raised;
  }
  static void raise(Flags flags) {
    if ((flags & ~pending()) != 0) std::feraiseexcept(flags);
  }
#endif

 public:
  FpHandOver() : modes_(modes()), pending_(pending()) {}
  ~FpHandOver() { raise(pending_ | raised_.load(std::memory_order_relaxed)); }
  FpHandOver(const FpHandOver&) = delete;
  FpHandOver& operator=(const FpHandOver&) = delete;

  /// item() on this thread under the caller's modes, from clear flags; the
  /// thread gets its own state back afterwards.
  template <class Item>
  void run(const Item& item) {
    const State own = enter(modes_);
    item();
    const Flags raised = leave(own);
    if ((raised_.load(std::memory_order_relaxed) & raised) != raised)
      raised_.fetch_or(raised, std::memory_order_relaxed);
  }

 private:
  const State modes_;
  const Flags pending_;
  std::atomic<Flags> raised_{0};
};

}  // namespace kestrum

#endif  // KESTRUM_SRC_FP_HAND_OVER_HPP_
