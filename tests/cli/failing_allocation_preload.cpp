// Preloaded into the orvalisx program: its operator new fails the allocation ORVALISX_TEST_FAIL_ALLOCATION
// names.
//
// The variable holds "COUNT SMALLEST": of the main thread's allocations of
// SMALLEST bytes or more, COUNT pass and the next one fails.
#include <cstdio>
#include <cstdlib>

#include "testing/failing_allocation.hpp"

namespace {

__attribute__((constructor)) void arm_from_environment() {
  const char* armed = std::getenv("ORVALISX_TEST_FAIL_ALLOCATION");
  long count = -1;
  unsigned long smallest = 0;
  if (armed != nullptr && std::sscanf(armed, "%ld %lu", &count, &smallest) == 2)
    orvalisx::testing::set_allocations_before_failure(count, smallest);
}

}  // namespace
