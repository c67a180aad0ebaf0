// Lines of input kept as read, each with its line end, in blocks that never move.
#ifndef ORVALISX_TOOLS_ORVALISX_LINE_STORE_HPP_
#define ORVALISX_TOOLS_ORVALISX_LINE_STORE_HPP_

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace orvalisx::cli {

/// Keeps copies of lines; a kept line stays where it is until the store goes,
/// so a pointer to it is its handle (8 bytes a line). Blocks are allocated as
/// lines come, none moved or copied again.
class LineStore {
 public:
  /// Keeps text followed by line_end; returns where the copy starts.
  const char* keep(std::string_view text, std::string_view line_end);
  /// The kept line that starts at start, its line end included (which ends with '\n').
  static std::string_view line_at(const char* start);

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{16} << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_LINE_STORE_HPP_
