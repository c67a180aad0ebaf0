// realft_pooled: Kestrum's threaded transform run inside the worker pool's arena.
#include "fft/pooled_transform.hpp"

#include <kestrum.h>

#include "frame/float_check.hpp"
#include "frame/worker_pool.hpp"
#include "kestrum/binding.hpp"
#include "kestrum/functions.hpp"

namespace orvalisx::detail::fft {

std::int32_t realft_pooled(double* data, std::int32_t count, std::int32_t direction) {
  const int threads = count / 2 >= kParallelFftFrom ? pool_threads() : 1;
  if (threads > 1) {
    static kestrum::Entry<decltype(::realft_threads)> entry("realft_threads");
    if (auto* function = entry.find()) {
      std::int32_t status = 0;
      ForeignFpScope scope;
      // FFTW's work items run as oneTBB loops in the arena this call enters.
      run_on_pool(threads, [&] { status = function(data, count, direction, threads); });
      return status;
    }
  }
  return kestrum::realft(data, count, direction);
}

}  // namespace orvalisx::detail::fft
