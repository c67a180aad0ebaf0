// The test program's global operator new: the default one until a test arms it to fail an allocation.
#include "testing/failing_allocation.hpp"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace orvalisx::testing {

namespace {

thread_local long allocations_left = -1;
thread_local std::size_t smallest_counted = 0;
thread_local bool failing_inside_tbb = false;
thread_local bool last_failure_in_tbb = false;

/// Whether code at caller belongs to oneTBB's libraries.
bool in_tbb(const void* caller) {
  Dl_info info;
  return ::dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
         std::strstr(info.dli_fname, "libtbb") != nullptr;
}

/// Whether the allocation of size bytes asked for from caller is the armed
/// one that fails.
bool fails(std::size_t size, const void* caller) {
  if (allocations_left < 0 || size < smallest_counted) return false;
  const bool tbb = in_tbb(caller);
  if (tbb && !failing_inside_tbb) return false;
  if (allocations_left-- != 0) return false;
  last_failure_in_tbb = tbb;
  return true;
}

void* allocate(std::size_t size, const void* caller) {
  if (fails(size, caller)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment, const void* caller) {
  if (fails(size, caller)) throw std::bad_alloc();
  void* p = nullptr;
  if (::posix_memalign(&p, static_cast<std::size_t>(alignment), size == 0 ? 1 : size) == 0) return p;
  throw std::bad_alloc();
}

void* allocate_or_null(std::size_t size, const void* caller) noexcept {
  try {
    return allocate(size, caller);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* allocate_aligned_or_null(std::size_t size, std::align_val_t alignment, const void* caller) noexcept {
  try {
    return allocate_aligned(size, alignment, caller);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void set_allocations_before_failure(long count, std::size_t smallest) {
  allocations_left = count;
  smallest_counted = smallest;
}
void set_failing_inside_tbb(bool failing) { failing_inside_tbb = failing; }
bool failed_inside_tbb() { return last_failure_in_tbb; }
long allocations_before_failure() { return allocations_left; }

}  // namespace orvalisx::testing

// Visible, so that liborvalisx's calls resolve to them too. Each passes on
// the address it was called from, which tells oneTBB's allocations apart.
#define ORVALISX_REPLACEMENT __attribute__((visibility("default"), noinline))
#define ORVALISX_CALLER __builtin_return_address(0)
ORVALISX_REPLACEMENT void* operator new(std::size_t size) {
  return orvalisx::testing::allocate(size, ORVALISX_CALLER);
}
ORVALISX_REPLACEMENT void* operator new[](std::size_t size) {
  return orvalisx::testing::allocate(size, ORVALISX_CALLER);
}
ORVALISX_REPLACEMENT void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return orvalisx::testing::allocate_or_null(size, ORVALISX_CALLER);
}
ORVALISX_REPLACEMENT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return orvalisx::testing::allocate_or_null(size, ORVALISX_CALLER);
}
ORVALISX_REPLACEMENT void operator delete(void* p) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete[](void* p) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete(void* p, std::size_t) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The aligned forms, which the large working arrays use.
ORVALISX_REPLACEMENT void* operator new(std::size_t size, std::align_val_t alignment) {
  return orvalisx::testing::allocate_aligned(size, alignment, ORVALISX_CALLER);
}
ORVALISX_REPLACEMENT void* operator new[](std::size_t size, std::align_val_t alignment) {
  return orvalisx::testing::allocate_aligned(size, alignment, ORVALISX_CALLER);
}
ORVALISX_REPLACEMENT void* operator new(std::size_t size, std::align_val_t alignment,
                                        const std::nothrow_t&) noexcept {
  return orvalisx::testing::allocate_aligned_or_null(size, alignment, ORVALISX_CALLER);
}
ORVALISX_REPLACEMENT void* operator new[](std::size_t size, std::align_val_t alignment,
                                          const std::nothrow_t&) noexcept {
  return orvalisx::testing::allocate_aligned_or_null(size, alignment, ORVALISX_CALLER);
}
ORVALISX_REPLACEMENT void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
ORVALISX_REPLACEMENT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
