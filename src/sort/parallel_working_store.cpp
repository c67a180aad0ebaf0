// The store of the large sorts' working blocks, and release_working_memory.
#include "sort/parallel_working_store.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "frame/member.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/threads.hpp"

namespace orvalisx {

namespace detail::sort {

HugePages::HugePages(std::size_t bytes) : alignment_(bytes < kHugeFrom ? 64 : kHugePage) {
  bytes_ = (bytes + alignment_ - 1) / alignment_ * alignment_;
  data_ = ::operator new (bytes_, std::align_val_t{alignment_}, std::nothrow);
  if (data_ == nullptr) raise_error(err::out_of_memory);
  if (alignment_ == kHugePage) ::madvise(data_, bytes_, MADV_HUGEPAGE);  // advice only
}

HugePages::~HugePages() {
  if (data_ != nullptr) ::operator delete (data_, std::align_val_t{alignment_});
}

namespace {

/// The blocks kept, at most kKeptBlocks, guarded by mutex.
struct Store {
  std::mutex mutex;
  std::vector<HugePages> blocks;
};
Store& store() {
  static Store* instance = [] {
    auto made = std::make_unique<Store>();  // not lost when the reserve below is refused
    made->blocks.reserve(kKeptBlocks);      // so that giving a block back never allocates
    return made.release();  // never destroyed: a sort may give a block back while the process exits
  }();
  return *instance;
}

}  // namespace

WorkingBlock::WorkingBlock(std::size_t bytes) {
  {
    Store& kept = store();
    std::lock_guard lock(kept.mutex);
    auto fits = [&](const HugePages& b) { return b.bytes() >= bytes; };
    auto best = kept.blocks.end();
    for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it)
      if (fits(*it) && (best == kept.blocks.end() || it->bytes() < best->bytes())) best = it;
    if (best != kept.blocks.end()) {
      block_ = std::move(*best);
      kept.blocks.erase(best);
      return;
    }
  }
  block_ = HugePages(bytes);
  fresh_ = true;
}

WorkingBlock::~WorkingBlock() {
  if (block_.get() == nullptr) return;
  Store& kept = store();
  std::lock_guard lock(kept.mutex);
  if (kept.blocks.size() < kKeptBlocks) {
    kept.blocks.push_back(std::move(block_));
    return;
  }
  auto smallest =
      std::min_element(kept.blocks.begin(), kept.blocks.end(),
                       [](const HugePages& a, const HugePages& b) { return a.bytes() < b.bytes(); });
  if (smallest->bytes() < block_.bytes()) std::swap(*smallest, block_);  // block_ (the smaller) is freed
}

}  // namespace detail::sort

void release_working_memory() {
  detail::run_member([] {
    std::vector<detail::sort::HugePages> freed;  // freed here, once the store's lock is let go
    freed.reserve(detail::sort::kKeptBlocks);
    detail::sort::Store& kept = detail::sort::store();
    std::lock_guard lock(kept.mutex);
    std::move(kept.blocks.begin(), kept.blocks.end(), std::back_inserter(freed));
    kept.blocks.clear();
  });
}

std::size_t kept_working_memory() {
  return detail::run_member([] {
    detail::sort::Store& kept = detail::sort::store();
    std::lock_guard lock(kept.mutex);
    std::size_t bytes = 0;
    for (const detail::sort::HugePages& block : kept.blocks) bytes += block.bytes();
    return bytes;
  });
}

}  // namespace orvalisx
