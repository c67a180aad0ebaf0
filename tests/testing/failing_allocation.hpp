// Fails one chosen allocation of the arming thread, for tests of what a call leaves when memory runs out.
//
// failing_allocation.cpp replaces the global operator new of the test program
// (and, being visible, of liborvalisx and libkestrum); it behaves as the
// default one until a test arms it.
#ifndef ORVALISX_TESTS_TESTING_FAILING_ALLOCATION_HPP_
#define ORVALISX_TESTS_TESTING_FAILING_ALLOCATION_HPP_

#include <cstddef>

namespace orvalisx::testing {

/// Arms this thread's next allocations of smallest bytes or more (smaller
/// ones pass uncounted): count of them pass and the one after fails
/// (std::bad_alloc, or nullptr from the nothrow forms); -1 disarms. Those
/// that oneTBB makes for itself pass uncounted (see set_failing_inside_tbb).
void set_allocations_before_failure(long count, std::size_t smallest = 0);

/// Whether the armed allocations include those oneTBB makes for itself
/// (false until set). oneTBB does not survive a failure of its own while it
/// launches a worker, which the pool contains by not entering oneTBB again;
/// tests of the library's own allocations leave them out, so that the pool
/// stays in use for the tests that come after.
void set_failing_inside_tbb(bool failing);

/// Whether the last allocation of this thread that failed was one oneTBB
/// made for itself.
bool failed_inside_tbb();

/// This thread's allocations still to pass before one fails: -1 once one has
/// failed, or when disarmed.
long allocations_before_failure();

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_TESTING_FAILING_ALLOCATION_HPP_
