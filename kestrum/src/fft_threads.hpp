// FFTW's threads for realft_threads: its work items as oneTBB parallel loops, never threads of FFTW's own.
#ifndef KESTRUM_SRC_FFT_THREADS_HPP_
#define KESTRUM_SRC_FFT_THREADS_HPP_

#include <cstddef>
#include <cstdint>

namespace kestrum {

/// Initialises FFTW's threads and routes their work to oneTBB; no thread is
/// started. Call once, before anything else asks FFTW's planner for a plan
/// or imports wisdom: a planner configured before fftw_init_threads lacks the
/// threaded Cooley-Tukey solvers, so that its "threaded" plans run on one
/// thread, and it refuses wisdom made with threads. Plans for one thread are
/// the same either way. Call with FFTW's planner serialised.
void init_threads();

/// Makes FFTW's next plan one for threads threads (after init_threads; one
/// thread when FFTW's threads could not be initialised). Call with FFTW's
/// planner serialised.
void plan_with_threads(int32_t threads);

/// work(jobdata + elsize * i) for i < njobs as one oneTBB parallel loop in
/// the calling thread's arena, the way FFTW's own work items run; all done
/// on return.
void run_items(void* (*work)(char*), char* jobdata, std::size_t elsize, int njobs);

}  // namespace kestrum

#endif  // KESTRUM_SRC_FFT_THREADS_HPP_
