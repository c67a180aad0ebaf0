#!/usr/bin/env bash
# The README's scaling table and the worker pool's goals, in one command: every line beside its peers
# (FFTW's threaded MEASURE and ESTIMATE plans, tbb::parallel_sort, one thread), medians of 5, pinned.
#
#   bench/scaling_table.sh [BUILD_DIR] [CPUS]     e.g. bench/scaling_table.sh build 0-7
#
# BUILD_DIR is a Release build with the benchmarks and the program (default: build); CPUS the cores to pin
# to (taskset -c syntax; default 0-7: eight threads on eight free cores). Sections 2 and 3 run as many
# threads as CPUS names cores, 8 or 4. Wisdom is read once per process, so each wisdom setting runs in a
# process of its own:
#   1. no wisdom: ours at 1, 2, 4 and 8 threads, FFTW's threaded ESTIMATE plans, the sorts and their peers;
#   2. wisdom made by `orvalisx fft-wisdom --threads T` on the same cores: ours at T threads beside FFTW's
#      MEASURE plans, and beside FFTW's own threads running the file's plan (ours / that: our execution of
#      the same plan; that / MEASURE: the file's choice of plan) and Kestrum's realft_threads in one arena
#      that its calls never leave (ours / that: entering the pool's arena at each call);
#   3. no wisdom file, a one-thread wisdom file and a file FFTW refuses, interleaved: ours at T threads,
#      no slower with either file.
set -euo pipefail
build="${1:-build}"
cpus="${2:-0-7}"
bench="$build/bench/orvalisx_bench"
program="$build/bin/orvalisx"
for tool in "$bench" "$program"; do
  [[ -x "$tool" ]] || { echo "scaling_table.sh: $tool is missing: build $build first" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run() {  # run FILTER [ENV=VALUE...]: the filtered benchmarks, pinned, medians of 5
  local filter="$1"
  shift
  env -u ORVALISX_FFTW_WISDOM -u ORVALISX_FFT_PLANNER -u ORVALISX_THREADS "$@" taskset -c "$cpus" "$bench" \
    --benchmark_filter="$filter" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>&1 |
    grep -E '^(Benchmark|-----|BM_.*_median)'
}

threads="$(taskset -c "$cpus" nproc)"
if [[ "$threads" != 8 && "$threads" != 4 ]]; then
  echo "scaling_table.sh: $cpus names $threads cores; sections 2 and 3 run 8 or 4 threads" >&2
  exit 2
fi
large_ours="BM_Parallel_(FFT|CFFT)_ours/(4194304|16777216)/$threads\$"
echo "# $(uptime)"
echo "# pinned to cores $cpus of the $(nproc) this process may use; sections 2 and 3 at $threads threads"

echo "## 1. No wisdom: the table, and ours against FFTW's threaded ESTIMATE plans and tbb::parallel_sort"
run 'BM_Parallel_(FFT|CFFT)_(ours|fftw_estimate|fftw_split_estimate)/|BM_Parallel_(VectorSort|ColumnSort)_'

echo "## 2. Wisdom from orvalisx fft-wisdom --threads $threads, made on the same cores: ours against FFTW's threaded MEASURE plans and the file's plans on FFTW's threads"
taskset -c "$cpus" "$program" fft-wisdom --threads "$threads" -o "$work/threads.wisdom" 4194304 16777216
run "BM_Parallel_(FFT_fftw_(measure|wisdom)|CFFT_fftw_split_measure|FFT_kestrum_threads)/(4194304|16777216)/$threads\$|$large_ours" \
  ORVALISX_FFTW_WISDOM="$work/threads.wisdom"

# A one-thread wisdom file holds no threaded plan, and FFTW refuses the other: the threaded transforms
# run FFTW's threaded ESTIMATE plans in all three, so that a file must make none of them slower. Each
# runs in a fresh process (section 1 runs ours after the peers in one long process), interleaved over
# three rounds.
echo "## 3. No wisdom file, one-thread wisdom only, and a file FFTW refuses: ours at $threads threads, three rounds"
taskset -c "$cpus" "$program" fft-wisdom -o "$work/one-thread.wisdom" 4194304 16777216
echo "(fftw-3.3.10 fftw_wisdom #x0 #x0 #x0 #x0)" >"$work/refused.wisdom"
for round in 1 2 3; do
  echo "# round $round: no wisdom file"
  run "$large_ours"
  echo "# round $round: one-thread wisdom"
  run "$large_ours" ORVALISX_FFTW_WISDOM="$work/one-thread.wisdom"
  echo "# round $round: a file FFTW refuses"
  run "$large_ours" ORVALISX_FFTW_WISDOM="$work/refused.wisdom"
done
