// Room for FFTW's own allocations, checked before FFTW is asked: FFTW ends the process when one fails.
#ifndef KESTRUM_SRC_FFTW_MEMORY_HPP_
#define KESTRUM_SRC_FFTW_MEMORY_HPP_

#include <cstdint>

namespace kestrum {

/// What FFTW is about to do for a transform of some length.
enum class FftwStage {
  planning,   // make a plan: its tables and sub-plans stay with it
  executing,  // run a plan: some plans take buffers for the call
};

/// Whether as much memory as FFTW may take for stage of a transform of
/// points points can be had now. FFTW's allocator asserts, ending the
/// process, when memory runs out, and nothing lets a caller catch that; so
/// the memory is asked for here (reserved, never touched) and given back at
/// once, and a caller that finds none returns KESTRUM_REALFT_NO_PLAN with
/// the data untouched. The amounts were measured over lengths of every
/// shape and thread count (bytes beyond the data, n = points): lengths whose
/// prime factors are all at most 13 take at most 1.1 * 16n at either stage,
/// others (Rader's and Bluestein's algorithms for large prime factors) up to
/// 5.1 * 16n planning and 2.1 * 16n executing; small lengths up to 1.1 MiB.
bool fftw_memory_available(int32_t points, FftwStage stage);

}  // namespace kestrum

#endif  // KESTRUM_SRC_FFTW_MEMORY_HPP_
