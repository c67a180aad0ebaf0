// Fails one chosen allocation of the arming thread, for tests of what a call leaves when memory runs out.
//
// failing_allocation.cpp replaces the global operator new of the test program
// (and, being visible, of liborvalisx and libkestrum); it behaves as the
// default one until a test arms it.
#ifndef ORVALISX_TESTS_TESTING_FAILING_ALLOCATION_HPP_
#define ORVALISX_TESTS_TESTING_FAILING_ALLOCATION_HPP_

namespace orvalisx::testing {

/// Allocations of this thread still to pass before one fails; -1: none fails.
extern thread_local long allocations_before_failure;

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_TESTING_FAILING_ALLOCATION_HPP_
