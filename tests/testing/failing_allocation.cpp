// The test program's global operator new: the default one until a test arms it to fail an allocation.
#include "testing/failing_allocation.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <new>

namespace orvalisx::testing {

namespace {

thread_local long allocations_left = -1;
thread_local std::size_t smallest_counted = 0;

/// Whether the allocation of size bytes is the one armed to fail.
bool refused(std::size_t size) {
  return size >= smallest_counted && allocations_left >= 0 && allocations_left-- == 0;
}

void* allocate(std::size_t size) {
  if (refused(size)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  if (refused(size)) throw std::bad_alloc();
  void* p = nullptr;
  if (::posix_memalign(&p, static_cast<std::size_t>(alignment), size == 0 ? 1 : size) == 0) return p;
  throw std::bad_alloc();
}

}  // namespace

void set_allocations_before_failure(long count, std::size_t smallest) {
  allocations_left = count;
  smallest_counted = smallest;
}
long allocations_before_failure() { return allocations_left; }

}  // namespace orvalisx::testing

// Visible, so that liborvalisx's calls resolve to them too.
#define ORVALISX_REPLACEMENT __attribute__((visibility("default")))
ORVALISX_REPLACEMENT void* operator new(std::size_t size) { return orvalisx::testing::allocate(size); }
ORVALISX_REPLACEMENT void* operator new[](std::size_t size) { return orvalisx::testing::allocate(size); }
ORVALISX_REPLACEMENT void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return orvalisx::testing::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
ORVALISX_REPLACEMENT void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
ORVALISX_REPLACEMENT void operator delete(void* p) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete[](void* p) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete(void* p, std::size_t) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The aligned forms, which the large working arrays use.
ORVALISX_REPLACEMENT void* operator new(std::size_t size, std::align_val_t alignment) {
  return orvalisx::testing::allocate_aligned(size, alignment);
}
ORVALISX_REPLACEMENT void* operator new[](std::size_t size, std::align_val_t alignment) {
  return orvalisx::testing::allocate_aligned(size, alignment);
}
ORVALISX_REPLACEMENT void* operator new(std::size_t size, std::align_val_t alignment,
                                        const std::nothrow_t&) noexcept {
  try {
    return orvalisx::testing::allocate_aligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
ORVALISX_REPLACEMENT void* operator new[](std::size_t size, std::align_val_t alignment,
                                          const std::nothrow_t& tag) noexcept {
  return operator new(size, alignment, tag);
}
ORVALISX_REPLACEMENT void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
