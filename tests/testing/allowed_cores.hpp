// The cores this process may run on (its affinity mask): the pool runs one thread per allowed core, so a
// test of what the pool's workers do needs two.
#ifndef ORVALISX_TESTS_TESTING_ALLOWED_CORES_HPP_
#define ORVALISX_TESTS_TESTING_ALLOWED_CORES_HPP_

#include <sched.h>

namespace orvalisx::testing {

/// The cores of this process's affinity mask (1 when it cannot be read).
inline int allowed_cores() {
  cpu_set_t mask;
  return ::sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : 1;
}

}  // namespace orvalisx::testing

/// Skips the test where the pool can have no worker.
#define ORVALISX_SKIP_WITHOUT_TWO_CORES() \
  if (::orvalisx::testing::allowed_cores() < 2) GTEST_SKIP() << "one allowed core: the pool has no worker"

#endif  // ORVALISX_TESTS_TESTING_ALLOWED_CORES_HPP_
