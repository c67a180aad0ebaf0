// FFTW's threads for realft_threads: its work items as oneTBB parallel loops, never threads of FFTW's own.
#ifndef KESTRUM_SRC_FFT_THREADS_HPP_
#define KESTRUM_SRC_FFT_THREADS_HPP_

#include <cstddef>
#include <cstdint>

namespace kestrum {

/// Makes FFTW's next plan one for threads threads. The first call with more
/// than one initialises FFTW's threads and routes their work to oneTBB; until
/// then FFTW's threads are never touched. Call with FFTW's planner serialised.
void plan_with_threads(int32_t threads);

/// work(jobdata + elsize * i) for i < njobs as one oneTBB parallel loop in
/// the calling thread's arena, the way FFTW's own work items run; all done
/// on return.
void run_items(void* (*work)(char*), char* jobdata, std::size_t elsize, int njobs);

}  // namespace kestrum

#endif  // KESTRUM_SRC_FFT_THREADS_HPP_
