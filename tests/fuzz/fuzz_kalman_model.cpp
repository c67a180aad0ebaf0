// Fuzzer: the orvalisx program's Kalman model reader, through `orvalisx kalman` with the model on standard input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "command_line.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_kalman_model: %s\n", what);
  std::abort();
}

/// A measurement file of our own, for models of one measurement: the model
/// reader runs on every input, the filter on those whose model fits it.
std::string measurement_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char path[] = "/tmp/orvalisx-fuzz-measurements-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) fail("cannot make the measurement file");
  const char lines[] = "1\n-2.5\n1e300\n0\n";
  if (::write(fd, lines, sizeof lines - 1) != static_cast<ssize_t>(sizeof lines - 1)) fail("cannot write it");
  ::close(fd);
  measurement_file = path;
  std::atexit([] { ::unlink(measurement_file.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::istringstream model(std::string(reinterpret_cast<const char*>(bytes), size));
  std::ostringstream out, err;
  const int status = orvalisx::cli::run_orvalisx({"kalman", "--cov", "--model", "-", measurement_file},
                                                 {model, out, err});
  // 0 done, 1 the filter failed, 2 bad input: each with its message.
  if (status < 0 || status > 2) fail("an exit status other than 0, 1 or 2");
  if (status != 0 && err.str().empty()) fail("a failure without a message");
  return 0;
}
