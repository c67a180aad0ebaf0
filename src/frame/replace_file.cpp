// replace_file: write beside, flush, rename over.
#include "frame/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "orvalisx/error.hpp"

namespace orvalisx::detail {

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
  raise_error(err::path_file_access, path + ": " + std::strerror(error));
}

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

/// The old way, for files that cannot be replaced: truncate and write.
void write_in_place(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(path, errno);
  int error = write_all(fd, text);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fail(path, error);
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
  if (target.empty() || (exists && !S_ISREG(old.st_mode))) return write_in_place(path, text);

  std::string fresh;
  int fd = open_sibling(target, fresh);
  if (fd < 0) {
    // A directory that takes no new file may still hold a writable file.
    if (errno == EACCES || errno == EPERM) return write_in_place(path, text);
    fail(path, errno);
  }
  int error = exists && ::fchmod(fd, old.st_mode & 07777) != 0 ? errno : 0;
  if (error == 0) error = write_all(fd, text);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(fresh.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(fresh.c_str());
    fail(path, error);
  }
}

}  // namespace orvalisx::detail
