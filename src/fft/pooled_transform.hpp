// realft and realft_split for FFTX's transforms: on the worker pool for large lengths when the host allows
// more than one thread.
#ifndef ORVALISX_SRC_FFT_POOLED_TRANSFORM_HPP_
#define ORVALISX_SRC_FFT_POOLED_TRANSFORM_HPP_

#include <cstdint>
#include <optional>

namespace orvalisx::detail::fft {

/// From this many points a transform uses the worker pool (when the host
/// allows more than one thread). Measured with bench/parallel_bench.cpp on 8
/// threads: FFTW's threaded plans lose up to 2^18 points (1.8 ms against
/// 0.9), break even around 2^19 and 2^20 (within the noise of a shared
/// machine, either way) and gain a third from 2^21 (14 ms against 22).
inline constexpr std::int32_t kParallelFftFrom = std::int32_t{1} << 21;

/// realft(data, count, direction), by Kestrum's realft_threads inside the
/// worker pool from kParallelFftFrom points when the setting is above 1 and
/// the library has realft_threads; else realft itself. Errors as realft's.
std::int32_t realft_pooled(double* data, std::int32_t count, std::int32_t direction);

/// From this many points CFFT and ICFFT use the worker pool (when the host
/// allows more than one thread). Measured with bench/parallel_bench.cpp
/// (realft_split_threads on 8 threads against realft_split) on a shared
/// machine: at 2^18 and 2^19 points the pool won or lost by up to 2x with the
/// machine's load (2^18: 0.7 to 2.5 ms against 1.4 to 1.7); from 2^20 it
/// won in every run (8.8 to 9.5 ms against 12.9 to 13.3).
inline constexpr std::int32_t kParallelCfftFrom = std::int32_t{1} << 20;

/// realft_split(real, imaginary, points, direction), by Kestrum's
/// realft_split_threads inside the worker pool from kParallelCfftFrom points
/// when the setting is above 1 and the library has realft_split_threads;
/// else realft_split itself. nullopt when the library has neither.
std::optional<std::int32_t> realft_split_pooled(double* real, double* imaginary, std::int32_t points,
                                                std::int32_t direction);

}  // namespace orvalisx::detail::fft

#endif  // ORVALISX_SRC_FFT_POOLED_TRANSFORM_HPP_
