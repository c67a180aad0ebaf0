// read_regular_file: open without waiting, check the kind, read to the end.
#include "frame/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "orvalisx/error.hpp"

namespace orvalisx::detail {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  raise_error(err::path_file_access, path + ": " + why);
}

/// What a file that opens but is no regular one is, for the message (a
/// socket cannot be opened at all).
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a pipe";
  return "a device";
}

}  // namespace

std::string read_regular_file(const std::string& path) {
  // O_NONBLOCK: opening a pipe must not wait for a writer to come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) raise_error(err::file_not_found, path);
    refuse(path, std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status;
  if (::fstat(fd, &status) != 0) refuse(path, std::strerror(errno));
  if (!S_ISREG(status.st_mode)) refuse(path, std::string(kind_of(status.st_mode)) + ", not a file to read");
  std::string text;
  text.reserve(static_cast<std::size_t>(status.st_size));
  if (const int error = read_to_end(fd, text); error != 0) refuse(path, std::strerror(error));
  return text;
}

int read_to_end(int fd, std::string& text) {
  char block[16384];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.append(block, static_cast<std::size_t>(got));
  }
}

}  // namespace orvalisx::detail
