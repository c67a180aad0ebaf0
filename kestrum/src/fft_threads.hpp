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

/// The threads a threaded transform may run on, at least 1. oneTBB ends the
/// process when it cannot start a worker it wants (it throws on the thread
/// that asked for the first, and terminates where a worker cannot start the
/// next), so at the first call as many threads as oneTBB may want (its
/// allowed parallelism, less the caller) are started and ended again; where
/// fewer could be, oneTBB is limited to those for the whole process
/// (tbb::global_control), and then made to start its workers at once in an
/// arena kept for the process. 1 where none could start or oneTBB failed
/// inside while it made them: the transform is then realft's on the calling
/// thread. After host_started_threads, a large count with nothing started.
int usable_threads();

/// Records that the host has started oneTBB's workers itself, and limited
/// oneTBB to those it could start: usable_threads starts none.
void host_started_threads();

/// work(jobdata + elsize * i) for i < njobs as one oneTBB parallel loop in
/// the calling thread's arena, the way FFTW's own work items run; all done
/// on return.
void run_items(void* (*work)(char*), char* jobdata, std::size_t elsize, int njobs);

}  // namespace kestrum

#endif  // KESTRUM_SRC_FFT_THREADS_HPP_
