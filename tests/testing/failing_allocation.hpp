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
/// (std::bad_alloc, or nullptr from the nothrow forms); -1 disarms.
void set_allocations_before_failure(long count, std::size_t smallest = 0);

/// This thread's allocations still to pass before one fails: -1 once one has
/// failed, or when disarmed.
long allocations_before_failure();

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_TESTING_FAILING_ALLOCATION_HPP_
