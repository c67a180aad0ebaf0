// Paths that name no regular file (a directory, a pipe with no writer or reader, /dev/zero, /dev/null)
// wherever a path is read or saved: a numbered error or exit status 2 at once, nothing waited for, the
// caller's data kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <orvalisx.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "resource_faults/faults.hpp"
#include "testing/child_process.hpp"

namespace {

using orvalisx::testing::ChildEnd;
using orvalisx::testing::run_in_child;
using orvalisx::testing::ScratchDirectory;

/// Runs body in a child that SIGALRM ends after 20 s: a call that waits for
/// a pipe's other end shows as that signal instead of hanging the suite.
ChildEnd within_seconds(const orvalisx::testing::ChildBody& body) {
  return run_in_child({}, [&](std::string& note) {
    ::alarm(20);
    return body(note);
  });
}

struct SpecialFile {
  std::string path;
  std::string kind;  // as the refusal names it
};

std::vector<SpecialFile> special_files(const ScratchDirectory& directory) {
  const std::string fifo = directory / "fifo";
  if (::mkfifo(fifo.c_str(), 0644) != 0) ADD_FAILURE() << "no FIFO";
  return {{directory.path(), "a directory"},
          {fifo, "a pipe"},
          {"/dev/zero", "a device"},
          {"/dev/null", "a device"}};
}

TEST(SpecialFiles, LoadingOneIsRefusedAndTheBagKept) {
  ScratchDirectory directory;
  for (const SpecialFile& file : special_files(directory)) {
    SCOPED_TRACE(file.path);
    const ChildEnd end = within_seconds([&](std::string& note) {
      ox_container* bag = nullptr;
      const ox_variant zero = {OX_VARIANT_INTEGER, 0.0, nullptr}, seven = {OX_VARIANT_LONG, 7.0, nullptr};
      if (ox_container_create_standalone(&bag) != 0 ||
          ox_container_write_property(bag, "kept", &seven, &zero) != 0)
        return 1;
      const int32_t result = ox_container_load_file(bag, file.path.c_str());
      note = ox_last_error_description();
      if (result != OX_ERR_PATH_FILE_ACCESS || note.find(file.path + ": " + file.kind) == std::string::npos)
        return 2;
      ox_variant kept = {OX_VARIANT_EMPTY, 0.0, nullptr};
      return ox_container_read_property(bag, "kept", &zero, &kept) == 0 && kept.number == 7.0 ? 0 : 3;
    });
    EXPECT_TRUE(end.passed()) << end.describe();
  }
}

// A save writes a device in place (/dev/null takes it), is refused by a
// directory, and by a pipe that no one reads, without waiting for a reader.
TEST(SpecialFiles, SavingToOneWritesItOrIsRefusedAtOnce) {
  ScratchDirectory directory;
  for (const SpecialFile& file : special_files(directory)) {
    if (file.path == "/dev/zero") continue;  // writable: the same as /dev/null
    SCOPED_TRACE(file.path);
    const bool takes_it = file.path == "/dev/null";
    const ChildEnd end = within_seconds([&](std::string& note) {
      ox_container* bag = nullptr;
      if (ox_container_create_standalone(&bag) != 0) return 1;
      const int32_t result = ox_container_save_file(bag, file.path.c_str());
      note = ox_last_error_description();
      if (takes_it) return result == 0 ? 0 : 2;
      return result == OX_ERR_PATH_FILE_ACCESS && note.find(file.path + ": ") != std::string::npos ? 0 : 3;
    });
    EXPECT_TRUE(end.passed()) << end.describe();
  }
  EXPECT_EQ(directory.names(), std::set<std::string>{"fifo"});
}

// A pipe with a reader takes the whole text, also one far beyond what the
// pipe holds at once (the writes wait for the reader as usual).
TEST(SpecialFiles, APipeWithAReaderTakesTheWholeText) {
  ScratchDirectory directory;
  const std::string fifo = directory / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const ChildEnd end = within_seconds([&](std::string& note) {
    ox_container* bag = orvalisx::testing::bag_of_saved_length(1 << 20);
    const std::string text = orvalisx::testing::saved_text(bag);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (bag == nullptr || reader < 0) return 1;
    std::string got;
    std::thread drain([&] {
      char block[4096];
      for (;;) {
        const ssize_t n = ::read(reader, block, sizeof block);
        if (n > 0) got.append(block, static_cast<std::size_t>(n));
        if (n == 0 && got.size() >= text.size()) return;
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const int32_t result = ox_container_save_file(bag, fifo.c_str());
    note = ox_last_error_description();
    if (result != 0) {
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader see the end
      got.assign(text.size(), '\0');
    }
    drain.join();
    return result == 0 && got == text ? 0 : 2;
  });
  EXPECT_TRUE(end.passed()) << end.describe();
}

// A path through a file, as if it were a directory, names nothing: 53.
TEST(SpecialFiles, APathThroughAFileIsNotFound) {
  ScratchDirectory directory;
  const std::string file = directory / "file";
  orvalisx::testing::write_file(file, "x\tLong\t1\n");
  ox_container* bag = nullptr;
  ASSERT_EQ(ox_container_create_standalone(&bag), 0);
  EXPECT_EQ(ox_container_load_file(bag, (file + "/inside").c_str()), OX_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(ox_container_load_file(bag, (directory / "missing").c_str()), OX_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(ox_container_load_file(bag, file.c_str()), 0);
  ox_container_destroy(bag);
}

#ifdef ORVALISX_PROGRAM
/// The exit status of the orvalisx program run on args, or -1 when it did
/// not exit; its standard error goes to the file errors.
int program_status(const std::vector<std::string>& args, const std::string& errors) {
  const ChildEnd end = within_seconds([&](std::string&) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) return 126;
    std::vector<char*> argv{const_cast<char*>(ORVALISX_PROGRAM)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(ORVALISX_PROGRAM, argv.data());
    return 127;
  });
  return end.exited ? end.status : -1;
}

// A key file that is a directory is bad input (exit 2). A FIFO or /dev/zero
// as the key file is left to the program's own key reader (it still waits on
// the one and reads the other to the end of memory).
TEST(SpecialFiles, AKeyFileThatIsADirectoryIsBadInput) {
  ScratchDirectory directory;
  const std::string message = directory / "message.txt";
  orvalisx::testing::write_file(message, "a secret\n");
  const std::string errors = directory / "errors.txt";
  EXPECT_EQ(program_status({"encrypt", "--key-file", directory.path(), message}, errors), 2);
  EXPECT_NE(orvalisx::testing::contents(errors).find("is a directory"), std::string::npos);
}
#endif

}  // namespace
