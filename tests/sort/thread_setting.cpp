// The thread setting a process starts with, from ORVALISX_THREADS: CTest runs it once per value
// (thread_setting.cmake), each in a process of its own, since the variable is read once per process.
//   orvalisx_thread_setting EXPECTED    (a count, or "cores": the affinity mask's, at most the pool's limit)
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/worker_pool.hpp"
#include "orvalisx/threads.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvalisx_thread_setting EXPECTED (a thread count, or cores)\n");
    return 2;
  }
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 2;
  const long cores = std::min(CPU_COUNT(&mask), orvalisx::detail::kMaxPoolThreads);
  const long expected = std::string(argv[1]) == "cores" ? cores : std::stol(argv[1]);
  const long setting = orvalisx::max_threads();
  const char* variable = std::getenv("ORVALISX_THREADS");
  std::printf("ORVALISX_THREADS=%s: max_threads() %ld, expected %ld\n",
              variable != nullptr ? variable : "(unset)", setting, expected);
  return setting == expected ? 0 : 1;
}
