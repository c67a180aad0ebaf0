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
#include <string>

namespace {

namespace fs = std::filesystem;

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

TEST_F(ContainerFile, AWritableFileInADirectoryThatTakesNoNewFileIsStillSaved) {
  const fs::path path = directory_ / "document.properties";
  { std::ofstream(path) << "old"; }
  write_note(3);
  // Saves the existing file and tries a new one; true when the first went
  // through and the second was refused.
  auto saves_only_the_existing_file = [&] {
    return ox_container_save_file(document_, path.c_str()) == 0 && contents(path).find("xxx") != std::string::npos &&
           ox_container_save_file(document_, (directory_ / "new.properties").c_str()) == OX_ERR_PATH_FILE_ACCESS;
  };
  if (::geteuid() != 0) {
    fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    EXPECT_TRUE(saves_only_the_existing_file());
    return;
  }
  // Directory permissions do not bind root: the save runs in a child as an
  // ordinary user, who owns the file and may read the directory only.
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(directory_.c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool unprivileged = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    ::_exit(unprivileged && saves_only_the_existing_file() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
