// Fails the arming thread's writes to regular files part way, and its reservations of file space, as a full
// disk does.
//
// failing_writes.cpp defines write() and posix_fallocate() for the resource-fault
// program; being the program's own, they are the ones liborvalisx calls too.
// Unarmed, they are the C library's.
#ifndef ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_FAILING_WRITES_HPP_
#define ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_FAILING_WRITES_HPP_

#include <cstddef>

namespace orvalisx::testing {

/// Arms this thread's writes to regular files: bytes more bytes are written
/// (the write that reaches the end is cut short there) and the next one fails
/// with error; the writes after that pass again, as they do on a disk that
/// had room for what it held. bytes -1 disarms.
void fail_writes_after(long bytes, int error);

/// Arms this thread's next posix_fallocate that reaches beyond byte room of
/// its file to fail with error, as a disk with that much room does (error 0
/// disarms).
void fail_reservations(int error, long room = 0);

/// Arms this thread's next read of a regular file to fail with error (0
/// disarms); the reads after it pass.
void fail_reads(int error);

/// How many writes, reservations or reads failed on this thread since the last arming.
int failed_writes();

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_FAILING_DISK_HPP_
