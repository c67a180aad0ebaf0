// replace_file: write beside, flush, rename over.
#include "frame/replace_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "frame/read_file.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::detail {

namespace {

[[noreturn]] void fail(const std::string& path, int error, const char* what = nullptr) {
  std::string detail = path + ": ";
  if (what != nullptr) detail += std::string(what) + ": ";
  raise_error(err::path_file_access, detail + std::strerror(error));
}

/// Closes a descriptor at the end of its scope; close() reports what a
/// failed close says (a late write error) while the owner still listens.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  /// 0, or the errno of a failed close.
  int close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

/// Writes all of text to fd; the errno of the first failure, 0 when all went.
int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

/// Whether a regular file of size bytes is beyond the process's file-size
/// limit: the kernel would cut such a write short and send SIGXFSZ, which
/// ends a host that keeps the signal's default.
bool beyond_file_size_limit(std::size_t size) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur;
}

/// A device, pipe or other special file, or the missing target of a link:
/// written in place, as there is nothing to keep.
void write_in_place(const std::string& path, std::string_view text) {
  // O_NONBLOCK: a pipe that no one reads is refused (ENXIO) instead of
  // waiting for a reader; the writes themselves then block as usual.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) fail(path, errno);
  Descriptor file(fd);
  int error = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? 0 : errno;
  if (error == 0) error = write_all(fd, text);
  const int closed = file.close();
  if (error == 0) error = closed;
  if (error != 0) fail(path, error);
}

/// Makes fd (a regular file) hold text and nothing else; the errno of a failure, 0 when it does.
int overwrite(int fd, std::string_view text) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (int error = write_all(fd, text); error != 0) return error;
  if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

/// A regular file in a directory that takes no new file, rewritten in place
/// whole or not at all: its old contents are read first, the room for the
/// new text is reserved before a byte of it changes (so a full disk or quota
/// fails first), and a write that still fails puts the old contents back.
void rewrite_in_place(const std::string& path, const std::string& target, std::string_view text) {
  int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fail(path, errno);
  Descriptor file(fd);
  std::string old_text;
  if (int error = read_to_end(fd, old_text); error != 0) fail(path, error);
  int error = 0;
  if (text.size() > old_text.size()) error = ::posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
  if (error == 0) error = overwrite(fd, text);
  if (error != 0) {
    (void)overwrite(fd, old_text);
    fail(path, error);
  }
  if (int closed = file.close(); closed != 0) fail(path, closed);
}

/// The file a save replaces: path itself, or the end of its chain of links.
/// Empty when path is a link that leads nowhere (saving then makes its target).
std::string target_of(const std::string& path) {
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

/// A name in target's directory that no file has yet, and its open descriptor
/// (made with 0666 less the umask, like any new file); -1 and errno on failure.
int open_sibling(const std::string& target, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name =
        directory + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

void replace_file(const std::string& path, std::string_view text) {
  const std::string target = target_of(path);
  struct stat old;
  const bool exists = !target.empty() && ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return write_in_place(path, text);
  if (beyond_file_size_limit(text.size())) fail(path, EFBIG);
  if (target.empty()) return write_in_place(path, text);

  std::string fresh;
  int fd = open_sibling(target, fresh);
  if (fd < 0) {
    const int error = errno;
    // A directory that takes no new file may still hold a writable file.
    if (exists && (error == EACCES || error == EPERM)) return rewrite_in_place(path, target, text);
    // The file is there: what failed is a new file beside it.
    fail(path, error, exists ? "no new file can be made in its directory" : nullptr);
  }
  Descriptor file(fd);
  int error = exists && ::fchmod(fd, old.st_mode & 07777) != 0 ? errno : 0;
  if (error == 0) error = write_all(fd, text);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  const int closed = file.close();
  if (error == 0) error = closed;
  if (error == 0 && ::rename(fresh.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(fresh.c_str());
    fail(path, error);
  }
}

}  // namespace orvalisx::detail
