// File-size limits (RLIMIT_FSIZE, SIGXFSZ at its default action) on a save to a path, at every size that
// matters: the whole new file, or error 75 with the old file whole; never a signal, never a stray file.
#include <gtest/gtest.h>
#include <orvalisx.h>

#include <string>

#include "resource_faults/faults.hpp"
#include "testing/child_process.hpp"

namespace {

using namespace orvalisx::testing;  // the resource-fault helpers

TEST(FileSizeLimit, ASaveIsWholeOrRefusedWithTheOldFileWholeAtEveryLimit) {
  ox_container* bag = bag_of_saved_length(9000);
  ASSERT_NE(bag, nullptr);
  const std::string new_text = saved_text(bag), old_text(3000, '#');
  const rlim_t n = new_text.size();
  // A directory the saving user may write (the save goes through a new file
  // beside the old one) and one it may not (the file is rewritten in place).
  for (bool directory_writable : {true, false}) {
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{2999}, rlim_t{3000}, rlim_t{4096}, n - 1, n, n + 1}) {
      SCOPED_TRACE(::testing::Message() << (directory_writable ? "writable directory" : "read-only directory")
                                        << ", limit " << limit);
      ScratchDirectory directory;
      const std::string path = saved_file(directory, "document.properties", old_text, directory_writable);
      const ChildEnd end =
          run_in_child({.file_size = limit, .user = ChildUser::nobody}, [&](std::string& note) {
            const int32_t result = ox_container_save_file(bag, path.c_str());
            note = ox_last_error_description();
            if (result == 0) return contents(path) == new_text ? 0 : 1;
            if (result != OX_ERR_PATH_FILE_ACCESS ||
                note.find(path + ": File too large") == std::string::npos)
              return 2;
            return contents(path) == old_text ? 0 : 3;
          });
      EXPECT_TRUE(end.passed()) << end.describe();
      const std::string now = contents(path);
      EXPECT_TRUE(now == (limit >= n ? new_text : old_text)) << now.size() << " bytes";
      EXPECT_EQ(directory.names(), std::set<std::string>{"document.properties"});
    }
  }
  ox_container_destroy(bag);
}

}  // namespace
