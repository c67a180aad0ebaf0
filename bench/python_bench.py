#!/usr/bin/env python3
"""Benchmarks of the orvalisx Python module beside numpy and scipy, in one run.

Medians of timeit repeats; each line gives the peer's median in the same run and
the ratio. The C++ call at n = 8 comes from orvalisx_bench (Google Benchmark),
run from here so that both sides are measured together.

Usage: PYTHONPATH=build/python python3 bench/python_bench.py [--bench build/bench/orvalisx_bench] [--skip-dask]
"""
import argparse
import json
import pathlib
import statistics
import subprocess
import sys
import threading
import time
import timeit

import numpy as np

import orvalisx

HERE = pathlib.Path(__file__).resolve().parent
RNG = np.random.default_rng(2026)


def median_seconds(function, number, repeat=7):
    return statistics.median(t / number for t in timeit.repeat(function, number=number, repeat=repeat))


def paired(function, peer, number, repeat=7):
    """Medians of ours and the peer's, their repeats interleaved so that load hits both alike."""
    ours, theirs = [], []
    for _ in range(repeat):
        ours.append(timeit.timeit(function, number=number) / number)
        theirs.append(timeit.timeit(peer, number=number) / number)
    return statistics.median(ours), statistics.median(theirs)


def line(name, ours, peer_name, theirs, goal):
    print(f"{name:<34} {ours * 1e6:12.2f} us   {peer_name:<22} {theirs * 1e6:12.2f} us   "
          f"ratio {ours / theirs:6.3f}   goal {goal}")


def cpp_call_ns(bench):
    """The median of the C++ VectorSort_Double call at n = 8, from orvalisx_bench."""
    if not bench.exists():
        return None
    done = subprocess.run([str(bench), "--benchmark_filter=BM_VectorSort8_Cpp$", "--benchmark_repetitions=5",
                           "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                          capture_output=True, text=True, check=True)
    runs = json.loads(done.stdout)["benchmarks"]
    return next(r for r in runs if r.get("aggregate_name") == "median")["real_time"]


def call_overhead(bench):
    sorter = orvalisx.SortX()
    sorter.InitNew()
    data = np.arange(8.0)
    member = sorter.VectorSort_Double
    python_s = median_seconds(lambda: member(data, 8), 200_000)
    cpp_ns = cpp_call_ns(bench)
    if cpp_ns is None:
        print(f"{'SortX.VectorSort_Double n=8':<34} {python_s * 1e9:10.0f} ns   (no {bench}: C++ call not measured)")
        return
    print(f"{'SortX.VectorSort_Double n=8':<34} {python_s * 1e9:10.0f} ns   C++ call {cpp_ns:8.0f} ns   "
          f"overhead {python_s * 1e9 - cpp_ns:8.0f} ns   goal <= 1000 ns")
    ours, theirs = paired(lambda: orvalisx.sort(data), lambda: np.sort(data), 100_000)
    line("orvalisx.sort n=8", ours, "numpy.sort", theirs, "(small n, for reference)")
    ours, theirs = paired(lambda: orvalisx.fft(data), lambda: np.fft.fft(data), 100_000)
    line("orvalisx.fft n=8", ours, "numpy.fft.fft", theirs, "(small n, for reference)")


def first_and_worst_fft(n):
    """The first call in a fresh process (plan made then) and the worst of 200 calls after it."""
    code = f"""
import time, numpy as np, orvalisx
x = np.random.default_rng(1).standard_normal({n}) + 0j
start = time.perf_counter(); orvalisx.fft(x); first = time.perf_counter() - start
times = []
for _ in range(200):
    start = time.perf_counter(); orvalisx.fft(x); times.append(time.perf_counter() - start)
print(first, max(times), sorted(times)[100])
"""
    first, worst, median = (float(v) for v in subprocess.run([sys.executable, "-c", code], capture_output=True,
                                                           text=True, check=True).stdout.split())
    print(f"{'orvalisx.fft n=' + str(n) + ' first call':<34} {first * 1e6:12.2f} us   worst of 200 "
          f"{worst * 1e6:10.2f} us   median {median * 1e6:10.2f} us")


def transforms():
    for n in (2**16, 65521):
        x = RNG.standard_normal(n) + 1j * RNG.standard_normal(n)
        ours, theirs = paired(lambda: orvalisx.fft(x), lambda: np.fft.fft(x), 50)
        line(f"orvalisx.fft n={n}", ours, "numpy.fft.fft", theirs, "<= 0.5")
        first_and_worst_fft(n)


def on_two_threads(function, first, second):
    """function(first) and function(second) on two Python threads at once; returns when both are done."""
    threads = [threading.Thread(target=function, args=(values,)) for values in (first, second)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def sorting():
    v = RNG.standard_normal(10**7)
    ours, theirs = paired(lambda: orvalisx.sort(v), lambda: np.sort(v), 1, repeat=5)
    line("orvalisx.sort 10^7 float64", ours, "numpy.sort", theirs, "<= 0.5")
    k = RNG.integers(-(2**62), 2**62, 10**7)
    ours, theirs = paired(lambda: orvalisx.sort(k), lambda: np.sort(k), 1, repeat=5)
    line("orvalisx.sort 10^7 int64", ours, "numpy.sort", theirs, "<= 0.5")
    # Each thread its own array: the copies run without the GIL, so the two overlap.
    w = RNG.standard_normal(10**7)
    on_two_threads(orvalisx.sort, v, w)  # each thread's first call is measured elsewhere
    two, one = paired(lambda: on_two_threads(orvalisx.sort, v, w), lambda: orvalisx.sort(v), 1, repeat=5)
    line("orvalisx.sort 10^7 on 2 threads", two, "one sort", one, "<= 1.2")


def workers(count=8):
    """workers= beside the same call on one thread; the first call in a fresh process starts the pool."""
    v = RNG.standard_normal(10**7)
    many, one = paired(lambda: orvalisx.sort(v, workers=count), lambda: orvalisx.sort(v, workers=1), 1, repeat=5)
    line(f"orvalisx.sort 10^7 workers={count}", many, "workers=1", one, "(for reference)")
    x = RNG.standard_normal(2**22) + 0j
    many, one = paired(lambda: orvalisx.fft(x, workers=count), lambda: orvalisx.fft(x, workers=1), 1, repeat=5)
    line(f"orvalisx.fft 2^22 workers={count}", many, "workers=1", one, "(for reference)")
    code = f"""
import time, numpy as np, orvalisx
v = np.random.default_rng(1).standard_normal(10**7)
times = []
for _ in range(6):
    start = time.perf_counter(); orvalisx.sort(v, workers={count}); times.append(time.perf_counter() - start)
print(times[0], max(times[1:]), sorted(times[1:])[2])
"""
    first, worst, median = (float(t) for t in subprocess.run([sys.executable, "-c", code], capture_output=True,
                                                           text=True, check=True).stdout.split())
    print(f"{'orvalisx.sort 10^7 workers=' + str(count) + ' first call':<34} {first * 1e6:12.2f} us   worst of 5 "
          f"{worst * 1e6:10.2f} us   median {median * 1e6:10.2f} us")
    small = RNG.standard_normal(1000)
    many, one = paired(lambda: orvalisx.sort(small, workers=count), lambda: orvalisx.sort(small), 20_000)
    line(f"orvalisx.sort n=1000 workers={count}", many, "workers=None", one, "(the cost of workers=)")


def strd_digits(fitter):
    """The fewest correct digits over the one-predictor polynomial StRD datasets, or None without them."""
    sys.path.insert(0, str(HERE.parent / "tests" / "python"))
    from test_pythonic import read_strd  # the test's reader of the certified files

    directory = HERE.parent.parent / "shared" / "strd" / "linear"
    if not directory.is_dir():
        return None
    fewest = 99.0
    for name, degree in [("Norris", 1), ("Pontius", 2), ("Filip", 10), ("Wampler1", 5), ("Wampler2", 5),
                         ("Wampler3", 5), ("Wampler4", 5), ("Wampler5", 5)]:
        x, y, certified = read_strd(directory / f"{name}.dat")
        error = np.abs(fitter(x, y, degree) - certified) / np.where(certified == 0, 1.0, np.abs(certified))
        fewest = min(fewest, float((-np.log10(np.maximum(error, 1e-16))).min()))
    return fewest


def fitting():
    for low, high in ((0.0, 1.0), (0.0, 10.0)):
        x = np.linspace(low, high, 10**5)
        y = 1 + 2 * x - 3 * x ** 2 + 0.5 * x ** 3 + 0.01 * RNG.standard_normal(x.size)
        ours, theirs = paired(lambda: orvalisx.fit(x, y, degree=3), lambda: np.polyfit(x, y, 3), 3, repeat=5)
        line(f"orvalisx.fit deg 3 n=10^5 x in [{low:g},{high:g}]", ours, "numpy.polyfit", theirs, "<= 1.0")
    ours = strd_digits(lambda x, y, d: orvalisx.fit(x, y, degree=d).coefficients)
    theirs = strd_digits(lambda x, y, d: np.polyfit(x, y, d)[::-1])
    if ours is not None:
        print(f"{'StRD polynomial datasets':<34} fewest correct digits: orvalisx.fit {ours:.1f}, "
              f"numpy.polyfit {theirs:.1f}")


def dask_batch(workers, series):
    sys.path.insert(0, str(HERE.parent / "examples"))
    import dask_batch as batch
    from dask.distributed import Client, LocalCluster

    blocks = batch.seed_blocks(series)
    start = time.perf_counter()
    serial = np.vstack([batch.fit_series(b, 200) for b in blocks])
    serial_time = time.perf_counter() - start
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        client.run(lambda: __import__("orvalisx"))
        client.gather(client.map(batch.fit_series, blocks[:workers], points=200, pure=False))  # warm the workers
        timings = []
        for _ in range(3):
            start = time.perf_counter()
            fits = np.vstack(client.gather(client.map(batch.fit_series, blocks, points=200, pure=False)))
            timings.append(time.perf_counter() - start)
    distributed_time = statistics.median(timings)
    print(f"{'Dask batch fit, ' + str(series) + ' series':<34} serial {series / serial_time:8.1f} series/s   "
          f"{workers} workers {series / distributed_time:8.1f} series/s   throughput x{serial_time / distributed_time:.2f}"
          f"   goal >= 3   equal: {np.array_equal(fits, serial)}")


def threads(workers=4, tasks=32):
    """A batch of fits, transforms and sorts on a thread pool (the kernels release the GIL)."""
    from concurrent.futures import ThreadPoolExecutor

    def task(seed):
        rng = np.random.default_rng(seed)
        x = np.linspace(0, 1, 100_000)
        y = 1 + 2 * x - 3 * x ** 2 + 0.5 * x ** 3 + 0.01 * rng.standard_normal(x.size)
        return orvalisx.fit(x, y, degree=3).coefficients, orvalisx.fft(y[:16384]), orvalisx.sort(y)

    def batch(count):
        with ThreadPoolExecutor(count) as pool:
            list(pool.map(task, range(tasks)))

    one = median_seconds(lambda: batch(1), 1, repeat=3)
    many = median_seconds(lambda: batch(workers), 1, repeat=3)
    print(f"{'threads: ' + str(tasks) + ' fit+fft+sort tasks':<34} 1 thread {one * 1e3:10.1f} ms   "
          f"{workers} threads {many * 1e3:10.1f} ms   speed-up x{one / many:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", type=pathlib.Path, default=HERE.parent / "build" / "bench" / "orvalisx_bench")
    parser.add_argument("--skip-dask", action="store_true")
    parser.add_argument("--series", type=int, default=2000)
    options = parser.parse_args()
    call_overhead(options.bench)
    transforms()
    sorting()
    workers()
    fitting()
    threads()
    if not options.skip_dask:
        dask_batch(4, options.series)


if __name__ == "__main__":
    main()
