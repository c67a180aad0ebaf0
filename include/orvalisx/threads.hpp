// How many cores a call may use: one by default, more only when the host asks.
#ifndef ORVALISX_THREADS_HPP_
#define ORVALISX_THREADS_HPP_

#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// The most threads one call may use from now on, for the whole process: 1
/// (the default) runs every call on the caller's thread alone and starts no
/// thread; n > 1 lets the sorts and transforms of large inputs run on one
/// shared worker pool of at most n threads (the calling thread included),
/// started at the first call that uses it; 0 means the cores the process's
/// affinity mask allows. Values above 256 count as 256. The environment
/// variable ORVALISX_THREADS gives the setting a process starts with (read
/// at the first call that asks; anything but a number >= 0 counts as 1).
/// Every call still returns only when all its work is done, and gives the
/// same result as on one thread (sorts: the same bits; transforms: the same
/// to rounding). Raises the invalid-call error (5) for a negative n.
ORVALISX_API void set_max_threads(Long n);

/// The setting in force: 1 to 256 (0 resolved to the core count).
ORVALISX_API Long max_threads();

}  // namespace orvalisx

#endif  // ORVALISX_THREADS_HPP_
