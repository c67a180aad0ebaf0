// run_in_child: fork, switch user, set limits, run, wait.
#include "testing/child_process.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace orvalisx::testing {

namespace {

constexpr int kSetupFailed = 124;
constexpr int kThrew = 125;

/// Writes all of text to fd, as far as it goes.
void write_note(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

bool set_limit(int resource, const std::optional<rlim_t>& value) {
  if (!value) return true;
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return false;
  limit.rlim_cur = *value;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < *value) limit.rlim_cur = limit.rlim_max;
  return ::setrlimit(resource, &limit) == 0;
}

/// The user id limits ask for, or nullopt to stay the test's user.
std::optional<uid_t> child_user(ChildUser user) {
  if (::geteuid() != 0) return std::nullopt;
  switch (user) {
    case ChildUser::same:
      return std::nullopt;
    case ChildUser::nobody:
      return nobody_id();
    case ChildUser::own:
      return static_cast<uid_t>(40000 + ::getpid() % 20000);
  }
  return std::nullopt;
}

/// The child's side: never returns.
[[noreturn]] void run_child(const ChildLimits& limits, const ChildBody& body, int note_fd) {
  int status = kSetupFailed;
  std::string note = limit_this_process(limits);
  if (note.empty()) {
    try {
      status = body(note);
    } catch (const std::exception& error) {
      status = kThrew;
      note = std::string("threw: ") + error.what();
    } catch (...) {
      status = kThrew;
      note = "threw something other than an exception";
    }
  }
  write_note(note_fd, note);
  ::_exit(status);
}

}  // namespace

std::string limit_this_process(const ChildLimits& limits) {
  if (const std::optional<uid_t> user = child_user(limits.user);
      user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))
    return std::string("cannot become user ") + std::to_string(*user) + ": " + std::strerror(errno);
  if (!set_limit(RLIMIT_FSIZE, limits.file_size) || !set_limit(RLIMIT_AS, limits.address_space) ||
      !set_limit(RLIMIT_NPROC, limits.processes))
    return std::string("cannot set a limit: ") + std::strerror(errno);
  return {};
}

void require(bool ok, int status, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::_Exit(status);
}

uid_t nobody_id() {
  const passwd* entry = ::getpwnam("nobody");
  return entry != nullptr ? entry->pw_uid : 65534;
}

std::string ChildEnd::describe() const {
  std::string text = exited ? "exit " + std::to_string(status)
                            : "signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
  return note.empty() ? text : text + ": " + note;
}

ChildEnd run_in_child(const ChildLimits& limits, const ChildBody& body) {
  ChildEnd end;
  int note[2];
  if (::pipe(note) != 0) {
    end.note = std::string("no pipe: ") + std::strerror(errno);
    return end;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(note[0]);
    run_child(limits, body, note[1]);
  }
  ::close(note[1]);
  if (child < 0) {
    end.note = std::string("no child: ") + std::strerror(errno);
    ::close(note[0]);
    return end;
  }
  char block[4096];
  for (ssize_t got; (got = ::read(note[0], block, sizeof block)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    end.note.append(block, static_cast<std::size_t>(got));
  }
  ::close(note[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

}  // namespace orvalisx::testing
