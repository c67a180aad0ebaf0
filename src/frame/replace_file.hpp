// Saving a file so that a failed save leaves the old contents in place.
#ifndef ORVALISX_SRC_FRAME_REPLACE_FILE_HPP_
#define ORVALISX_SRC_FRAME_REPLACE_FILE_HPP_

#include <string>
#include <string_view>

namespace orvalisx::detail {

/// Makes the file at path hold text. A regular file (or one still to be
/// made) is written whole to a new file beside it, flushed to the disk and
/// renamed over it, so that a full disk or any other failure leaves the old
/// file as it was; the new file takes the old one's permission bits, and a
/// symbolic link keeps pointing where it did while its target is replaced.
/// A file in a directory where no new file may be made is rewritten in
/// place, whole or not at all: its room is reserved first and its old
/// contents put back if a write fails. A text beyond the process's file-size
/// limit is refused before anything is written (no SIGXFSZ). A device, pipe
/// or other special file is written in place; a pipe that no one reads is
/// refused rather than waited for. Raises the path/file access error (75)
/// naming the path and the system's reason on failure.
void replace_file(const std::string& path, std::string_view text);

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_REPLACE_FILE_HPP_
