// Runs a piece of a test in a child process, under resource limits and as an ordinary user, and reports how
// it ended.
//
// Limits and directory permissions do not bind root, and a fault under test
// may end a process (an abort, a signal): such cases run in a child, forked
// from the test, and the test judges the child's end. The body runs in the
// child only; it returns 0 when all it checked held, and may say why not.
#ifndef ORVALISX_TESTS_TESTING_CHILD_PROCESS_HPP_
#define ORVALISX_TESTS_TESTING_CHILD_PROCESS_HPP_

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>

namespace orvalisx::testing {

/// What the child runs under; each limit unset is left as the test's.
struct ChildLimits {
  std::optional<rlim_t> file_size = {};      ///< RLIMIT_FSIZE, bytes (SIGXFSZ keeps its default action)
  std::optional<rlim_t> address_space = {};  ///< RLIMIT_AS, bytes
  std::optional<rlim_t> processes = {};      ///< RLIMIT_NPROC, processes and threads of the user
  bool ordinary_user = false;                ///< when the test runs as root, the child becomes "nobody"
};

/// How the child ended.
struct ChildEnd {
  bool exited = false;  ///< it returned from the body (or called exit)
  int status = -1;      ///< its exit status, when it exited
  int signal = 0;       ///< the signal that ended it, when it did not
  std::string note;     ///< what the body wrote into its note

  /// Exited with status 0: every check of the body held.
  bool passed() const { return exited && status == 0; }
  /// "exit 0", "exit 3: <note>", "signal 6 (Aborted)", for a failure message.
  std::string describe() const;
};

/// The body receives a note to explain a failure in; an exception that
/// escapes it ends the child with status 125 and the exception's text.
using ChildBody = std::function<int(std::string& note)>;

/// Forks, applies limits in the child (the user first, then the limits),
/// runs body, and waits for the child's end. The child is a copy of the test
/// process at the call: nothing it does reaches the test but its end and note.
ChildEnd run_in_child(const ChildLimits& limits, const ChildBody& body);

/// The user and group id of "nobody" (65534 when the system has none).
uid_t nobody_id();

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_TESTING_CHILD_PROCESS_HPP_
