// The memory FFTW may take for a transform, asked for before FFTW is.
#include "fftw_memory.hpp"

#include <cstddef>
#include <cstdlib>
#include <initializer_list>

namespace kestrum {

namespace {

/// Whether every prime factor of n is at most 13: FFTW then splits the
/// transform into its own codelets, with tables of about n points.
bool smooth(int32_t n) {
  for (int32_t p : {2, 3, 5, 7, 11, 13})
    while (n % p == 0) n /= p;
  return n == 1;
}

/// Bytes FFTW may take at stage for points points, with a margin over
/// what was measured.
std::size_t fftw_bytes(int32_t points, FftwStage stage) {
  constexpr std::size_t kPoint = 16;                           // one complex double
  constexpr std::size_t kSmallLengths = std::size_t{2} << 20;  // small lengths' buffers, every thread's
  std::size_t per_point = 2 * kPoint;
  if (!smooth(points)) per_point = stage == FftwStage::planning ? 6 * kPoint : 3 * kPoint;
  return per_point * static_cast<std::size_t>(points) + kSmallLengths;
}

}  // namespace

bool fftw_memory_available(int32_t points, FftwStage stage) {
  void* room = std::malloc(fftw_bytes(points, stage));
  if (room == nullptr) return false;
  asm volatile(""
               :
               : "r"(room)
               : "memory");  // the request itself is the point: it must not be optimised away
  std::free(room);
  return true;
}

}  // namespace kestrum
