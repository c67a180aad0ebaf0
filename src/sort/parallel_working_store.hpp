// The large sorts' working memory: blocks marked for huge pages, the largest kept between calls for reuse.
//
// A sort of 10^8 keys on the pool works in about 1.8 GB. Made afresh at every
// call, that memory is zeroed by the kernel page by page, which cost a third
// of the call's time; so the blocks a sort gives back are kept (the
// kKeptBlocks largest given back since the last release) and the next sorts
// take them instead of fresh memory. release_working_memory() frees them.
#ifndef ORVALISX_SRC_SORT_PARALLEL_WORKING_STORE_HPP_
#define ORVALISX_SRC_SORT_PARALLEL_WORKING_STORE_HPP_

#include <cstddef>
#include <utility>

namespace orvalisx::detail::sort {

/// Working memory of at least the given size; from kHugeFrom bytes aligned
/// to 2 MiB and marked for huge pages: a call touches all of it, and huge
/// pages make that a few hundred page faults instead of one per 4 KiB.
/// Exhausted memory raises 7.
class HugePages {
 public:
  static constexpr std::size_t kHugePage = std::size_t{1} << 21;
  static constexpr std::size_t kHugeFrom = std::size_t{1} << 25;
  HugePages() = default;
  explicit HugePages(std::size_t bytes);
  HugePages(HugePages&& other) noexcept { *this = std::move(other); }
  HugePages& operator=(HugePages&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(bytes_, other.bytes_);
    std::swap(alignment_, other.alignment_);
    return *this;
  }
  ~HugePages();
  void* get() const { return data_; }
  /// The bytes it holds (at least those asked for).
  std::size_t bytes() const { return bytes_; }

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t alignment_ = 64;
};

/// The most blocks kept between calls: a column sort's five (words, bucket
/// numbers, key column, row numbers, the table's copy).
inline constexpr std::size_t kKeptBlocks = 5;

/// A block of at least bytes for one call: the smallest kept block that
/// holds them, else fresh memory (7 when there is none). Given back to the
/// store at its end, where it is kept if it is among the kKeptBlocks
/// largest, else freed.
class WorkingBlock {
 public:
  WorkingBlock() = default;
  explicit WorkingBlock(std::size_t bytes);
  WorkingBlock(WorkingBlock&&) noexcept = default;
  WorkingBlock& operator=(WorkingBlock&& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(fresh_, other.fresh_);
    return *this;
  }
  ~WorkingBlock();

  template <class T = void>
  T* get() const {
    return static_cast<T*>(block_.get());
  }
  /// Whether the block was made for this call, its pages not yet touched.
  bool fresh() const { return fresh_; }

 private:
  HugePages block_;
  bool fresh_ = false;
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_PARALLEL_WORKING_STORE_HPP_
