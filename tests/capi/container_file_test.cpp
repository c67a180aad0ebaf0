// Saving the property bag to a file: a failed save keeps the old file.
#include <gtest/gtest.h>
#include <orvalisx.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "testing/child_process.hpp"

namespace {

namespace fs = std::filesystem;
namespace child = orvalisx::testing;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A fresh directory of its own, removed afterwards.
class ContainerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "container_file_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    ASSERT_EQ(ox_container_create_standalone(&document_), 0);
  }
  void TearDown() override {
    ox_container_destroy(document_);
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(directory_);
  }
  /// Stores a text property of the given length, so the saved file grows with it.
  void write_note(std::size_t length) {
    std::string text(length, 'x');
    ox_variant none = {OX_VARIANT_STRING, 0.0, ""};
    ox_variant note = {OX_VARIANT_STRING, 0.0, text.c_str()};
    ASSERT_EQ(ox_container_write_property(document_, "note", &note, &none), 0);
  }
  std::size_t files_in_directory() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(directory_), fs::directory_iterator()));
  }
  fs::path directory_;
  ox_container* document_ = nullptr;
};

TEST_F(ContainerFile, AFailedWriteLeavesTheOldFileWholeAndNoStrayFile) {
  const fs::path path = directory_ / "document.properties";
  write_note(10);
  ASSERT_EQ(ox_container_save_file(document_, path.c_str()), 0);
  const std::string saved = contents(path);
  ASSERT_NE(saved.find("xxxxxxxxxx"), std::string::npos);

  // A file-size limit below the new text fails its write, as a full disk does.
  write_note(1 << 16);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = ox_container_save_file(document_, path.c_str());
  const std::string reason = ox_last_error_description();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result, OX_ERR_PATH_FILE_ACCESS);
  EXPECT_NE(reason.find(path.string()), std::string::npos) << reason;
  EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
  EXPECT_EQ(contents(path), saved);
  EXPECT_EQ(files_in_directory(), 1u);

  // Without the limit the same save goes through.
  ASSERT_EQ(ox_container_save_file(document_, path.c_str()), 0);
  EXPECT_GT(contents(path).size(), std::size_t{1} << 16);
}

TEST_F(ContainerFile, ASaveKeepsTheFilesPermissionsAndTheLinkToIt) {
  const fs::path target = directory_ / "real.properties", link = directory_ / "link.properties";
  { std::ofstream(target) << "old"; }
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  fs::create_symlink(target.filename(), link);
  write_note(3);
  ASSERT_EQ(ox_container_save_file(document_, link.c_str()), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(contents(target).find("xxx"), std::string::npos);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(files_in_directory(), 2u);
}

/// A directory that takes no new file, holding path, a file the saving user
/// may write: the directory is made read-only for its owner, or, since
/// directory permissions do not bind root, the save runs in a child as an
/// ordinary user who owns the file and may only read the directory.
class ReadOnlyDirectory : public ContainerFile {
 protected:
  /// The old file, with old_text in it.
  void make_file(const std::string& old_text) {
    { std::ofstream(path_, std::ios::binary) << old_text; }
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path_.c_str(), child::nobody_id(), child::nobody_id()), 0);
      ASSERT_EQ(::chmod(directory_.c_str(), 0755), 0);
    } else {
      fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    }
  }
  /// Runs saves in a child as that user, under a file-size limit if given;
  /// saves returns 0 when what it checked held.
  child::ChildEnd run_saves(std::optional<rlim_t> file_size, const child::ChildBody& saves) {
    return child::run_in_child({.file_size = file_size, .user = child::ChildUser::nobody}, saves);
  }
  fs::path path_;
  void SetUp() override {
    ContainerFile::SetUp();
    path_ = directory_ / "document.properties";
  }
};

TEST_F(ReadOnlyDirectory, AWritableFileInItIsStillSaved) {
  make_file("old");
  write_note(3);
  // Saves the existing file and tries a new one: the first goes through, the second is refused.
  const child::ChildEnd end = run_saves(std::nullopt, [&](std::string& note) {
    if (ox_container_save_file(document_, path_.c_str()) != 0) return note = ox_last_error_description(), 1;
    if (contents(path_).find("xxx") == std::string::npos) return note = contents(path_), 2;
    // A file still to be made is refused with the directory's own reason.
    const std::string fresh = directory_ / "new.properties";
    const int refused = ox_container_save_file(document_, fresh.c_str());
    note = ox_last_error_description();
    return refused == OX_ERR_PATH_FILE_ACCESS && note.find(fresh + ": Permission denied") != std::string::npos
               ? 0
               : 3;
  });
  EXPECT_TRUE(end.passed()) << end.describe();
  EXPECT_EQ(files_in_directory(), 1u);
}

// Rewritten in place, a save is still whole or not at all: a new text the
// file-size limit refuses leaves the old file as it was (not cut to the
// limit), and one within it replaces the old, also a shorter one under a
// limit below the old file's size.
TEST_F(ReadOnlyDirectory, ARewriteInPlaceIsWholeOrNotAtAll) {
  std::string old_text;
  for (int i = 0; i < 100; ++i)
    old_text.append("p").append(std::to_string(i)).append("\tLong\t").append(std::to_string(i)).append("\n");
  make_file(old_text);
  write_note(1 << 16);
  child::ChildEnd end = run_saves(4096, [&](std::string& note) {
    std::signal(SIGXFSZ, SIG_IGN);  // as a Python host has it: a write past the limit just fails
    const int result = ox_container_save_file(document_, path_.c_str());
    note = ox_last_error_description();
    if (result != OX_ERR_PATH_FILE_ACCESS) return 1;
    if (note.find(path_.string() + ": File too large") == std::string::npos) return 2;
    return contents(path_) == old_text ? 0
                                       : (note = std::to_string(contents(path_).size()) + " bytes left", 3);
  });
  EXPECT_TRUE(end.passed()) << end.describe();

  write_note(10);
  end = run_saves(old_text.size() / 2, [&](std::string& note) {
    if (ox_container_save_file(document_, path_.c_str()) != 0) return note = ox_last_error_description(), 1;
    return contents(path_).find("xxxxxxxxxx") != std::string::npos ? 0 : 2;
  });
  EXPECT_TRUE(end.passed()) << end.describe();
  EXPECT_EQ(contents(path_).size(), std::string("note\tString\txxxxxxxxxx\n").size());

  write_note(1 << 16);
  end =
      run_saves(std::nullopt, [&](std::string&) { return ox_container_save_file(document_, path_.c_str()); });
  EXPECT_TRUE(end.passed()) << end.describe();
  EXPECT_GT(contents(path_).size(), std::size_t{1} << 16);
  EXPECT_EQ(files_in_directory(), 1u);
}

// A regular file whose directory takes no new file for another reason than
// permissions (/proc/self) is named with what failed: a new file beside it.
TEST_F(ContainerFile, AFileThatCannotBeReplacedNamesItsDirectory) {
  write_note(3);
  EXPECT_EQ(ox_container_save_file(document_, "/proc/self/mem"), OX_ERR_PATH_FILE_ACCESS);
  EXPECT_NE(std::string(ox_last_error_description())
                .find("/proc/self/mem: no new file can be made in its directory"),
            std::string::npos)
      << ox_last_error_description();
  // A file that is not there yet: the reason alone.
  const std::string missing = directory_ / "no-such-directory" / "x.properties";
  EXPECT_EQ(ox_container_save_file(document_, missing.c_str()), OX_ERR_PATH_FILE_ACCESS);
  EXPECT_EQ(std::string(ox_last_error_description()),
            "Path/File access error: " + missing + ": No such file or directory");
}

// A text beyond the file-size limit is refused before anything is written,
// so the host is not sent SIGXFSZ (whose default action ends it).
TEST_F(ContainerFile, ATextBeyondTheFileSizeLimitIsRefusedWithoutASignal) {
  const fs::path path = directory_ / "document.properties";
  write_note(1 << 16);
  const child::ChildEnd end = child::run_in_child({.file_size = 4096}, [&](std::string& note) {
    const int result = ox_container_save_file(document_, path.c_str());
    note = ox_last_error_description();
    return result == OX_ERR_PATH_FILE_ACCESS && note.find("File too large") != std::string::npos ? 0 : 1;
  });
  EXPECT_TRUE(end.passed()) << end.describe();
  EXPECT_EQ(files_in_directory(), 0u);
}

}  // namespace
