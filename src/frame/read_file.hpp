// Reading a whole file that a path names, refusing what is no regular file.
#ifndef ORVALISX_SRC_FRAME_READ_FILE_HPP_
#define ORVALISX_SRC_FRAME_READ_FILE_HPP_

#include <string>

namespace orvalisx::detail {

/// The bytes of the regular file at path, as they are (no newline
/// translation). A path that names nothing raises error 53 with the path; a
/// directory, pipe or device is refused with 75 before anything is
/// read (a pipe would wait for a writer, /dev/zero never end), as is any
/// other failure, with the path and the reason.
std::string read_regular_file(const std::string& path);

/// Appends the rest of the open file fd to text; 0 at its end, else the
/// errno of the failed read.
int read_to_end(int fd, std::string& text);

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_READ_FILE_HPP_
