// realft_pooled and realft_split_pooled: Kestrum's threaded transforms run inside the worker pool's arena.
#include "fft/pooled_transform.hpp"

#include <kestrum.h>

#include "frame/float_check.hpp"
#include "frame/worker_pool.hpp"
#include "kestrum_binding/binding.hpp"
#include "kestrum_binding/functions.hpp"

namespace orvalisx::detail::fft {

namespace {

/// The threads a transform of points points may use: the setting from
/// threshold points on, else 1.
int threads_for(std::int32_t points, std::int32_t threshold) {
  return points >= threshold ? usable_pool_threads() : 1;
}

/// Kestrum's threaded function(args..., threads) inside the worker pool's
/// arena, where FFTW's work items run as oneTBB loops; nullopt when threads
/// is 1 or the library lacks the function.
template <class Fn, class... Args>
std::optional<std::int32_t> on_pool(kestrum::Entry<Fn>& entry, int threads, Args... args) {
  if (threads <= 1) return std::nullopt;
  Fn* function = entry.find();
  if (function == nullptr) return std::nullopt;
  // The pool has started oneTBB's workers: Kestrum is to start none (a
  // Kestrum without the function starts none anyway).
  static kestrum::Entry<decltype(::realft_threads_host_started)> host_started("realft_threads_host_started");
  if (auto* tell = host_started.find()) tell();
  std::int32_t status = 0;
  ForeignFpScope scope;
  run_on_pool(threads, [&] { status = function(args..., threads); });
  return status;
}

}  // namespace

std::int32_t realft_pooled(double* data, std::int32_t count, std::int32_t direction) {
  static kestrum::Entry<decltype(::realft_threads)> entry("realft_threads");
  if (auto status = on_pool(entry, threads_for(count / 2, kParallelFftFrom), data, count, direction))
    return *status;
  return kestrum::realft(data, count, direction);
}

std::optional<std::int32_t> realft_split_pooled(double* real, double* imaginary, std::int32_t points,
                                                std::int32_t direction) {
  static kestrum::Entry<decltype(::realft_split_threads)> entry("realft_split_threads");
  if (auto status =
          on_pool(entry, threads_for(points, kParallelCfftFrom), real, imaginary, points, direction))
    return status;
  return kestrum::realft_split(real, imaginary, points, direction);
}

}  // namespace orvalisx::detail::fft
