// Runs a piece of a test in a child process, under resource limits and as another user, and reports how it
// ended.
//
// Limits and directory permissions do not bind root, and a fault under test
// may end a process (an abort, a signal): such cases run in a child, forked
// from the test, and the test judges the child's end. The body runs in the
// child only; it returns 0 when all it checked held, and may say why not.
// A case that needs a fresh process (the library's process-wide state
// untouched) runs as a GoogleTest death test instead and limits itself with
// limit_this_process, ending through require.
#ifndef ORVALISX_TESTS_TESTING_CHILD_PROCESS_HPP_
#define ORVALISX_TESTS_TESTING_CHILD_PROCESS_HPP_

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>

namespace orvalisx::testing {

/// Who the child runs as when the test runs as root (an ordinary user's
/// child stays that user).
enum class ChildUser {
  same,    ///< the test's user
  nobody,  ///< "nobody": directory permissions bind it
  own,  ///< a user of its own that runs nothing else, so that RLIMIT_NPROC counts the child's threads alone
};

/// What the child runs under; each limit unset is left as the test's.
struct ChildLimits {
  std::optional<rlim_t> file_size = {};      ///< RLIMIT_FSIZE, bytes (SIGXFSZ keeps its default action)
  std::optional<rlim_t> address_space = {};  ///< RLIMIT_AS, bytes
  std::optional<rlim_t> processes = {};      ///< RLIMIT_NPROC, processes and threads of the user
  ChildUser user = ChildUser::same;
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

/// Puts this process under limits, the user first: an empty note, or why
/// it could not. Irreversible; for a child, or a death test's process.
std::string limit_this_process(const ChildLimits& limits);

/// Ends this process with status unless ok, saying what on standard error:
/// the check of a death test's statement (a forked body returns its status
/// and note instead).
void require(bool ok, int status, const char* what);

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_TESTING_CHILD_PROCESS_HPP_
