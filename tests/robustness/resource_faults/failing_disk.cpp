// The resource-fault program's write(), read() and posix_fallocate(): the C library's until a test arms them
// to fail.
#include "resource_faults/failing_disk.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace orvalisx::testing {

namespace {

// The test arms a byte budget or an error number here, and the write, posix_fallocate and read
// defined below check them before passing the call on to the real function. An armed failure fires
// once and disarms itself, so the code under test meets one error and then a working disk. The
// state is thread_local, so calls on other threads pass untouched. All three kinds of failure
// share one count, which every arming resets.
thread_local long bytes_left = -1;
thread_local int write_error = 0;
thread_local int reservation_error = 0;
thread_local long reservation_room = 0;
thread_local int read_error = 0;
thread_local int failures = 0;

template <class Function>
Function next(const char* name) {
  // RTLD_NEXT searches after the object that holds this code; a plain lookup could find the
  // wrapper itself and recurse forever.
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool regular_file(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void fail_writes_after(long bytes, int error) {
  bytes_left = bytes;
  write_error = error;
  failures = 0;
}

void fail_reservations(int error, long room) {
  reservation_error = error;
  reservation_room = room;
  failures = 0;
}

void fail_reads(int error) {
  read_error = error;
  failures = 0;
}

int failed_writes() { return failures; }

}  // namespace orvalisx::testing

using namespace orvalisx::testing;

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (bytes_left >= 0 && size > 0 && regular_file(fd)) {
    if (bytes_left == 0) {
      bytes_left = -1;  // one failure: later writes find room again
      ++failures;
      errno = write_error;
      return -1;
    }
    const auto allowed = static_cast<size_t>(bytes_left);
    // With 10 bytes left, a 16-byte write is cut to 10 and returns short; the next one finds 0
    // left and fails.
    size = std::min(size, allowed);
    bytes_left -= static_cast<long>(size);
  }
  return real(fd, data, size);
}

extern "C" __attribute__((visibility("default"))) int posix_fallocate(int fd, off_t offset, off_t length) {
  static const auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
  if (reservation_error != 0 && offset + length > reservation_room) {
    ++failures;
    // posix_fallocate returns its error number instead of setting errno.
    return std::exchange(reservation_error, 0);
  }
  return real(fd, offset, length);
}

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* data, size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  if (read_error != 0 && regular_file(fd)) {
    ++failures;
    errno = std::exchange(read_error, 0);
    return -1;
  }
  return real(fd, data, size);
}
