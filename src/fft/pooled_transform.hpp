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
/// allows more than one thread), as FFT and IFFT do. At 2^20 points FFTW's
/// threaded in-place plan is a 1024 x 1024 split whose square transpose runs
/// as two pieces (real and imaginary parts) whatever the thread count, and
/// wins nothing: realft_split_threads 11.2 ms on one thread, 14.5 on 2, 8.5
/// on 4, 11.1 on 8 (bench/parallel_bench.cpp, cores 0-7 of a shared machine at
/// a load of 8); FFTW's own in-place estimate 10.0, 11.7, 10.6, 10.7. From
/// 2^21 every count wins (FFTW's plan at 2^21: 24.7, 13.5, 18.5, 16.6 ms).
inline constexpr std::int32_t kParallelCfftFrom = std::int32_t{1} << 21;

/// realft_split(real, imaginary, points, direction), by Kestrum's
/// realft_split_threads inside the worker pool from kParallelCfftFrom points
/// when the setting is above 1 and the library has realft_split_threads;
/// else realft_split itself. nullopt when the library has neither.
std::optional<std::int32_t> realft_split_pooled(double* real, double* imaginary, std::int32_t points,
                                                std::int32_t direction);

}  // namespace orvalisx::detail::fft

#endif  // ORVALISX_SRC_FFT_POOLED_TRANSFORM_HPP_
