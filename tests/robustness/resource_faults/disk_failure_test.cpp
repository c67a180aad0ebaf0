// A disk that gives out during a save or a load (a write failing part way with ENOSPC or EIO, file space that
// cannot be reserved, a read that fails): error 75 with the system's reason, the old file whole, no stray
// file, the bag as it was.
#include <gtest/gtest.h>
#include <orvalisx.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "resource_faults/failing_disk.hpp"
#include "resource_faults/faults.hpp"
#include "testing/child_process.hpp"

namespace {

using namespace orvalisx::testing;  // the resource-fault helpers

/// One failure of the disk during a save.
struct DiskFault {
  long bytes_before;  // -1: the writes pass
  int write_error;
  int reservation_error;  // 0: the reservation passes
  int read_error = 0;     // 0: the reads pass
};

/// Saves bag over a file holding old_text, in a directory the saving user may
/// write or not (then the file is rewritten in place), with the disk failing
/// as fault says; checks the save's error and the file left.
void save_under(ox_container* bag, const std::string& old_text, const std::string& new_text,
                bool directory_writable, DiskFault fault) {
  SCOPED_TRACE(::testing::Message() << (directory_writable ? "writable directory" : "read-only directory")
                                    << ", writes fail after " << fault.bytes_before << " bytes with "
                                    << fault.write_error << ", reservation " << fault.reservation_error);
  ScratchDirectory directory;
  const std::string path = saved_file(directory, "document.properties", old_text, directory_writable);
  const int expected_error = fault.read_error != 0          ? fault.read_error
                             : fault.reservation_error != 0 ? fault.reservation_error
                                                            : fault.write_error;
  const ChildEnd end = run_in_child({.user = ChildUser::nobody}, [&](std::string& note) {
    fail_writes_after(fault.bytes_before, fault.write_error);
    fail_reservations(fault.reservation_error, static_cast<long>(old_text.size()));  // room for the old file
    fail_reads(fault.read_error);
    const int32_t result = ox_container_save_file(bag, path.c_str());
    const int failures = failed_writes();
    fail_writes_after(-1, 0);
    fail_reservations(0);
    fail_reads(0);
    note = ox_last_error_description();
    if (failures == 0) {
      if (fault.bytes_before >= 0 || fault.reservation_error != 0 || fault.read_error != 0)
        return note = "the fault was never met", 5;
      return contents(path) == new_text && result == 0 ? 0 : 1;
    }
    if (result != OX_ERR_PATH_FILE_ACCESS) return 2;
    if (note.find(path + ": " + std::strerror(expected_error)) == std::string::npos) return 3;
    return contents(path) == old_text ? 0 : (note = std::to_string(contents(path).size()) + " bytes left", 4);
  });
  EXPECT_TRUE(end.passed()) << end.describe();
  EXPECT_EQ(directory.names(), std::set<std::string>{"document.properties"});
}

TEST(DiskFailure, AWriteFailingPartWayLeavesTheOldFileWhole) {
  const std::size_t n = 20000;
  ox_container* bag = bag_of_saved_length(n);
  ASSERT_NE(bag, nullptr);
  const std::string new_text = saved_text(bag);
  ASSERT_EQ(new_text.size(), n);
  // Older texts shorter and longer than the new one (in place, a longer old
  // text must come back past the new one's end).
  for (const std::string& old_text : {std::string(3000, '#'), std::string(30000, '#')}) {
    for (bool directory_writable : {true, false}) {
      for (long bytes : {0L, 1L, 4095L, static_cast<long>(n) - 1}) {
        save_under(bag, old_text, new_text, directory_writable, {bytes, ENOSPC, 0});
        save_under(bag, old_text, new_text, directory_writable, {bytes, EIO, 0});
      }
      save_under(bag, old_text, new_text, directory_writable, {-1, 0, 0});
    }
  }
  // Rewritten in place over a shorter file, the new text's room is reserved
  // before a byte changes: a disk with room for the old file only refuses
  // it, and the old file stays as it was.
  save_under(bag, std::string(3000, '#'), new_text, false, {-1, 0, ENOSPC});
  save_under(bag, std::string(3000, '#'), new_text, false, {-1, 0, EDQUOT});
  // In place, the old contents are read back first: a read that fails leaves them untouched.
  save_under(bag, std::string(30000, '#'), new_text, false, {-1, 0, 0, EIO});
  ox_container_destroy(bag);
}

// A load whose read fails is 75 with the reason; the bag keeps what it held.
TEST(DiskFailure, ALoadWhoseReadFailsLeavesTheBagAsItWas) {
  ScratchDirectory directory;
  const std::string path = directory / "document.properties";
  write_file(path, "other\tLong\t5\n");
  ox_container* bag = bag_of_saved_length(100);
  ASSERT_NE(bag, nullptr);
  const std::string before = saved_text(bag);
  fail_reads(EIO);
  const int32_t result = ox_container_load_file(bag, path.c_str());
  const int failures = failed_writes();
  fail_reads(0);
  EXPECT_EQ(result, OX_ERR_PATH_FILE_ACCESS);
  EXPECT_EQ(failures, 1);
  EXPECT_NE(std::string(ox_last_error_description()).find(path + ": Input/output error"), std::string::npos)
      << ox_last_error_description();
  EXPECT_EQ(saved_text(bag), before);
  EXPECT_EQ(ox_container_load_file(bag, path.c_str()), 0);
  EXPECT_EQ(saved_text(bag), "other\tLong\t5\n");
  ox_container_destroy(bag);
}

}  // namespace
