// How a member runs: the float guard, exhausted memory as error 7, and traps.
#ifndef ORVALISX_SRC_FRAME_MEMBER_HPP_
#define ORVALISX_SRC_FRAME_MEMBER_HPP_

#include <bit>
#include <cstdint>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "frame/float_check.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::detail {

/// Runs body; exhausted memory becomes error 7.
template <class F>
decltype(auto) exhaustion_as_error(F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (const std::bad_alloc&) {
    raise_error(err::out_of_memory);
  }
}

/// Runs a member body whose errors reach the caller.
template <class F>
decltype(auto) run_member(F&& body) {
  FpGuard guard;
  return exhaustion_as_error(std::forward<F>(body));
}

/// An error trap inside a member that already runs under the guard: any
/// run-time error (exhausted memory included) ends body with neutral. Other
/// exceptions pass through.
template <class R, class F>
R trapped(R neutral, F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (const RuntimeError&) {
    return neutral;
  } catch (const std::bad_alloc&) {
    return neutral;
  }
}

/// Runs a member body under the guard and an error trap (see trapped).
template <class R, class F>
R run_trapped(R neutral, F&& body) {
  FpGuard guard;
  return trapped(std::move(neutral), std::forward<F>(body));
}

/// The check of a staged step's first run: it notes whether every result is
/// finite, from the bits alone (no float operation, so no flag is raised).
class NoteFinite {
 public:
  explicit NoteFinite(bool& all_finite) : all_finite_(&all_finite) {}
  template <class T>
  T operator()(T value) const {
    *all_finite_ = *all_finite_ && is_finite_bits(value);
    return value;
  }

 private:
  bool* all_finite_;
};

/// The check of a step whose inputs rule out every fault: none.
struct Unchecked {
  template <class T>
  T operator()(T value) const {
    return value;
  }
};

/// The check of the result-by-result run: the flag test of checked().
struct CheckEach {
  template <class T>
  T operator()(T value) const {
    return checked(value);
  }
};

/// True when two of the targets of one type are the same variable.
inline bool targets_shared() { return false; }
template <class First, class... Later>
bool targets_shared(const First& first, const Later&... later) {
  return ((std::is_same_v<First, Later> &&
           static_cast<const void*>(&first) == static_cast<const void*>(&later)) ||
          ...) ||
         targets_shared(later...);
}

/// Stores copies into targets, in the order of the targets.
template <class... Targets, std::size_t... I>
void store_in_order(std::tuple<Targets&...> targets, const std::tuple<Targets...>& copies,
                    std::index_sequence<I...>) {
  ((std::get<I>(targets) = std::get<I>(copies)), ...);
}

/// Runs a member in two ways that store the same results: fast(), a run with
/// no flag test that judges its results by their values and stores them only
/// when they pass, returning them in a std::optional (empty when they fail);
/// and stepwise(), the run that tests the flags after each stored result.
/// When the host rounds to nearest, an invalid operation gives a NaN and an
/// overflow or a division by zero an infinity, so finite results prove that
/// no checked flag was raised, provided every float operation reaches a
/// judged result through +, -, *, / by a value it did not compute, sums of
/// products, or cos and sin, all of which keep an infinity or a NaN
/// non-finite. Then the host's flags were never read or written (the run may
/// add inexact and underflow, which nothing tests). Otherwise (a result that
/// is not finite, which may also be a NaN or an infinity passing through,
/// another rounding mode, or an error raised by fast) stepwise() runs under a
/// guard, so that what is stored before a fault and which error is raised are
/// exactly those of testing result by result.
template <class Fast, class Stepwise>
auto run_judged(Fast&& fast, Stepwise&& stepwise) {
  const fp_flags::Saved host = fp_flags::save();
  if (fp_flags::rounds_to_nearest(host)) [[likely]] {
    try {
      if (auto result = std::forward<Fast>(fast)()) [[likely]]
        return *result;
    } catch (const RuntimeError&) {
      // Redone below, where the same error comes after the same stores.
    } catch (const std::bad_alloc&) {
      // Likewise: stepwise() allocates again and fails as error 7.
    }
  }
  FpGuard guard(host);
  return exhaustion_as_error(std::forward<Stepwise>(stepwise));
}

/// True when every value is finite and below 2^250 in magnitude (told from
/// the bits, so that the test raises no flag). Sums and products of a few
/// such values, and their quotients by values of at least 1 in magnitude,
/// stay below 2^600, far from overflow, and none of them is invalid.
template <class... Values>
bool within_bound(Values... values) {
  constexpr std::uint64_t kExponent = 0x7FF0000000000000, kBound = std::uint64_t{1023 + 250} << 52;
  return (((std::bit_cast<std::uint64_t>(Double{values}) & kExponent) < kBound) && ...);
}

/// True when |divisor| lies between 2^-250 and 2^250: a bounded value (see
/// within_bound) divided by it, even a sum of a thousand of them, stays
/// below 2^800.
inline bool divisor_within_bound(Double divisor) {
  const std::uint64_t exponent = std::bit_cast<std::uint64_t>(divisor) & 0x7FF0000000000000;
  return exponent >= (std::uint64_t{1023 - 250} << 52) && exponent < (std::uint64_t{1023 + 250} << 52);
}

/// The step over copies of the targets: the results stay in registers, where
/// the targets themselves would be read back from memory (they might be one
/// variable). check_for(all_finite) gives the check; the copies are stored in
/// the order of the targets unless a result was not finite.
template <class Step, class CheckFor, class... Targets>
auto step_on_copies(Step& step, CheckFor check_for, Targets&... targets)
    -> std::optional<decltype(step(CheckEach{}, targets...))> {
  std::tuple<Targets...> copies(targets...);
  bool all_finite = true;
  auto result = std::apply([&](auto&... copy) { return step(check_for(all_finite), copy...); }, copies);
  if (!all_finite) [[unlikely]]
    return std::nullopt;
  store_in_order(std::tie(targets...), copies, std::index_sequence_for<Targets...>{});
  return result;
}

/// The judged way of run_staged, out of line so that its closures cost the
/// unchecked way nothing.
template <class Step, class... Targets>
[[gnu::noinline]] auto run_staged_judged(bool shared, Step& step, Targets&... targets) {
  using Result = decltype(step(CheckEach{}, targets...));
  return run_judged(
      [&]() -> std::optional<Result> {
        if (shared) [[unlikely]]
          return std::nullopt;
        return step_on_copies(
            step, [](bool& all_finite) { return NoteFinite(all_finite); }, targets...);
      },
      [&] { return step(CheckEach{}, targets...); });
}

/// Runs a member whose arithmetic is written once, as step(check, targets...):
/// it passes each result through check before storing it into one of the
/// targets (the member's state and the caller's outputs); anything else it
/// stores, a second run must store again unchanged, and it calls nothing with
/// effects of its own.
///
/// cannot_fault is the member's word that, for this call's inputs, no result
/// can overflow, divide by zero or be invalid (most often by within_bound):
/// then the step runs with no check and no access to the flags at all (on
/// copies, and again on the targets if it raises an error). Otherwise the
/// fast run of run_judged runs the step on copies of the targets and, when
/// every result is finite, stores the copies in the order of the targets
/// (which must be the order in which the step stores the caller's outputs);
/// two targets that are one variable go the stepwise way. A step that takes
/// its inputs by value keeps them in registers rather than in its closure.
template <class Step, class... Targets>
auto run_staged(bool cannot_fault, Step&& step, Targets&... targets) {
  const bool shared = targets_shared(targets...);
  if (cannot_fault) [[likely]] {
    if (!shared) [[likely]] {
      try {
        return *step_on_copies(
            step, [](bool&) { return Unchecked{}; }, targets...);
      } catch (const RuntimeError&) {
        // Redone on the targets, where the same error comes after the same stores.
      }
    }
    return step(Unchecked{}, targets...);
  }
  return run_staged_judged(shared, step, targets...);
}

/// run_staged under an error trap: any run-time error (exhausted memory
/// included) ends it with neutral, after the stores that came before it.
template <class R, class Step, class... Targets>
R run_staged_trapped(R neutral, bool cannot_fault, Step&& step, Targets&... targets) {
  try {
    return run_staged(cannot_fault, std::forward<Step>(step), targets...);
  } catch (const RuntimeError&) {
    return neutral;
  }
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_MEMBER_HPP_
