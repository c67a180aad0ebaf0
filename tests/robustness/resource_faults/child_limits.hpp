// Helpers of the resource-fault tests: a child process that refuses itself a resource, and what it reports.
#ifndef ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_CHILD_LIMITS_HPP_
#define ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_CHILD_LIMITS_HPP_

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace orvalisx::testing {

/// The threads of this process, from /proc.
inline int process_threads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

/// Whether this process can be given a user of its own (as root), so that
/// RLIMIT_NPROC counts its threads alone.
inline bool can_change_user() { return ::geteuid() == 0; }

/// In a child: from now on at most extra threads can be started beside this
/// one. Root is not bound by RLIMIT_NPROC, so as root the child first becomes
/// a user of its own that runs nothing else; an ordinary user's other
/// processes count too, so there only extra 0 is exact (no thread at all).
inline void refuse_threads_beyond(int extra) {
  if (can_change_user()) {
    const auto user = static_cast<uid_t>(40000 + ::getpid() % 20000);
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) std::_Exit(90);
  }
  const auto most = static_cast<rlim_t>(1 + extra);
  const rlimit limit{most, most};
  if (::setrlimit(RLIMIT_NPROC, &limit) != 0) std::_Exit(91);
}

/// Ends a child with code when ok is false, saying why on standard error.
inline void require(bool ok, int code, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::_Exit(code);
}

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_CHILD_LIMITS_HPP_
