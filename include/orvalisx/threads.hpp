// How many cores a call may use: one by default, more only when the host asks.
#ifndef ORVALISX_THREADS_HPP_
#define ORVALISX_THREADS_HPP_

#include <cstddef>

#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// The most threads one call may use from now on, for the whole process: 1
/// (the default) runs every call on the caller's thread alone and starts no
/// thread; n > 1 lets the sorts and transforms of large inputs run on one
/// shared worker pool of at most n threads (the calling thread included),
/// started at the first call that uses it; 0 means the cores the process's
/// affinity mask allows. Values above faces::kMaxThreads count as that many.
/// The environment variable ORVALISX_THREADS gives the setting a process
/// starts with (read at the first call that asks; anything but a number >= 0
/// counts as 1).
/// A thread with a limit of its own (set_thread_max_threads,
/// ScopedThreadMaxThreads) keeps it. Every call still returns only when all
/// its work is done, and gives the
/// same result as on one thread (sorts: the same bits; transforms: the same
/// to rounding). Raises the invalid-call error (5) for a negative n.
ORVALISX_API void set_max_threads(Long n);

/// The process setting: 1 to faces::kMaxThreads (0 resolved to the core
/// count). A thread's own limit (set_thread_max_threads) does not change it.
ORVALISX_API Long max_threads();

/// The argument of set_thread_max_threads that ends the calling thread's own
/// limit, and its answer when the thread had none.
inline constexpr Long process_max_threads = -1;

/// The most threads the calling thread's calls may use from now on, for
/// that thread alone, in place of the process setting (set_max_threads):
/// n >= 1 at most n threads (values above faces::kMaxThreads count as that
/// many), 0 the cores the process's affinity mask allows (counted now), and
/// process_max_threads (-1) back to the process setting. Calls on other
/// threads are not affected, whatever their timing. Returns the thread's
/// limit before the call (1 to faces::kMaxThreads, or process_max_threads
/// when it had none), so that passing the answer back restores it. Raises
/// the invalid-call error (5) for n < -1, changing nothing.
ORVALISX_API Long set_thread_max_threads(Long n);

/// The most threads the calling thread's calls may use now: its own limit
/// when one is in force, the process setting otherwise (1 to
/// faces::kMaxThreads).
ORVALISX_API Long thread_max_threads();

/// Frees the working memory the sorts on the worker pool keep for the next
/// ones (the largest blocks given back since the last release, at most five:
/// see the README's SortX table); the next large sort makes its own afresh.
ORVALISX_API void release_working_memory();
/// The bytes of working memory the sorts keep now (0 after release_working_memory).
ORVALISX_API std::size_t kept_working_memory();

/// The calling thread's own limit for the lifetime of the object: the
/// constructor calls set_thread_max_threads(n) and the destructor puts back
/// the limit the thread had before, so that scopes nest. Make and destroy it
/// on the same thread.
class ORVALISX_API ScopedThreadMaxThreads {
 public:
  /// Sets the calling thread's limit to n, as set_thread_max_threads does
  /// (and raises its error, changing nothing, for n < -1).
  explicit ScopedThreadMaxThreads(Long n);
  /// Gives the thread back the limit it had when the object was made.
  ~ScopedThreadMaxThreads();
  /// Not copied: one scope restores the limit once.
  ScopedThreadMaxThreads(const ScopedThreadMaxThreads&) = delete;
  /// Not assigned, for the same reason.
  ScopedThreadMaxThreads& operator=(const ScopedThreadMaxThreads&) = delete;

 private:
  Long previous_;
};

}  // namespace orvalisx

#endif  // ORVALISX_THREADS_HPP_
