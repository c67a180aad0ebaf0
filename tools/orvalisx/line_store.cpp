// The line store: lines copied into 16 MiB blocks (or one of their own when longer).
#include "line_store.hpp"

#include <algorithm>
#include <cstring>

namespace orvalisx::cli {

const char* LineStore::keep(std::string_view text, std::string_view line_end) {
  const std::size_t size = text.size() + line_end.size();
  if (size > left_) {
    const std::size_t bytes = std::max(size, kBlockBytes);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    free_ = blocks_.back().get();
    left_ = bytes;
  }
  char* start = free_;
  std::memcpy(start, text.data(), text.size());
  std::memcpy(start + text.size(), line_end.data(), line_end.size());
  free_ += size;
  left_ -= size;
  return start;
}

std::string_view LineStore::line_at(const char* start) {
  // Every kept line ends with a line feed, however long it is (a line may fill a block of its own).
  const char* end = static_cast<const char*>(rawmemchr(start, '\n'));
  return std::string_view(start, static_cast<std::size_t>(end - start) + 1);
}

}  // namespace orvalisx::cli
