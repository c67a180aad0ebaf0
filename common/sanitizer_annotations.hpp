// The hand-overs of work inside libtbb, told to ThreadSanitizer (which cannot see them); nothing in other
// builds.
//
// libtbb is not instrumented: what a thread did before it hands work over,
// or hands finished work back, is not seen by the sanitizer as happening
// before what the thread taking it up does. Each hand-over is marked on both
// sides instead: give() before work leaves a thread, take_up() where another
// thread starts on it, give_back() when a piece of work is done and
// take_back() once the thread that handed it out has it back. One global
// mark serves all hand-overs: reading a captured one would itself race in
// the sanitizer's eyes, and libtbb recycles task memory across loops and
// threads. Outside a ThreadSanitizer build every function here is empty.
#ifndef ORVALISX_COMMON_SANITIZER_ANNOTATIONS_HPP_
#define ORVALISX_COMMON_SANITIZER_ANNOTATIONS_HPP_

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace orvalisx::common::hand_over {

#if defined(__SANITIZE_THREAD__)
inline char mark;
inline void give() { __tsan_release(&mark); }
inline void take_up() { __tsan_acquire(&mark); }

/// Acquires every word of the stack below the caller. A oneTBB loop keeps
/// its wait node in the frames of the call that waits, and the threads that
/// finish its chunks update that node through atomics after their last
/// give_back; the wait that makes this safe happens inside libtbb, unseen.
/// Acquiring those atomics' addresses once the loop has returned orders the
/// updates before the frames that next use that stack, which would
/// otherwise be reported as racing with them.
[[gnu::noinline]] inline void take_back_frames() {
  constexpr std::size_t kDepth = std::size_t{1} << 13;
  auto* top =
      static_cast<char*>(__builtin_frame_address(0)) + 2 * sizeof(void*);  // the caller's stack pointer
  for (char* word = top - kDepth; word < top; word += sizeof(std::int32_t)) __tsan_acquire(word);
}
#else
inline void give() {}
inline void take_up() {}
inline void take_back_frames() {}
#endif
inline void give_back() { give(); }
inline void take_back() { take_up(); }

#if defined(__SANITIZE_THREAD__)
/// A oneTBB loop body whose copies and calls are marked hand-overs. oneTBB
/// copies the body (and the range beside it) into task objects that libtbb
/// recycles and hands between threads unseen: a copy takes up before it
/// reads the body it copies and gives once the new task holds it; a call
/// takes up before it reads its copy and gives back once its chunk is done.
template <class Body>
class Marked {
 public:
  explicit Marked(const Body& body) : body_(body) { give(); }
  Marked(const Marked& other) : body_((take_up(), other.body_)) { give(); }
  Marked& operator=(const Marked&) = delete;
  template <class... Args>
  void operator()(Args&&... args) const {
    take_up();
    body_(std::forward<Args>(args)...);
    give_back();
  }

 private:
  Body body_;
};
template <class Body>
Marked<Body> marked(const Body& body) {
  return Marked<Body>(body);
}

/// Runs call() in a frame of its own (where oneTBB's waiting objects live),
/// then takes back what other threads did there (take_back_frames).
template <class Call>
[[gnu::noinline]] void apart(const Call& call) {
  call();
}
template <class Call>
void run_apart(const Call& call) {
  apart(call);
  take_back_frames();
}
#else
template <class Body>
const Body& marked(const Body& body) {
  return body;
}
template <class Call>
void run_apart(const Call& call) {
  call();
}
#endif

}  // namespace orvalisx::common::hand_over

#endif  // ORVALISX_COMMON_SANITIZER_ANNOTATIONS_HPP_
