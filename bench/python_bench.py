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
    ten = RNG.standard_normal(10)
    ours, theirs = paired(lambda: orvalisx.sort(ten), lambda: np.sort(ten), 100_000)
    line("orvalisx.sort n=10", ours, "numpy.sort", theirs, "<= 1.5")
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


def scipy_transforms():
    """The transforms beside scipy.fft's (pocketfft) on one thread: per-call cost at n = 8, then long lengths."""
    import scipy.fft

    small = RNG.standard_normal(8) + 1j * RNG.standard_normal(8)
    ours, theirs = paired(lambda: orvalisx.fft(small), lambda: scipy.fft.fft(small), 100_000)
    line("orvalisx.fft n=8", ours, "scipy.fft.fft", theirs, "<= 1.5")
    with scipy.fft.set_backend(orvalisx.scipy_fft):
        ours, theirs = paired(lambda: scipy.fft.fft(small), lambda: orvalisx.fft(small), 100_000)
    line("scipy.fft.fft n=8, our backend", ours, "orvalisx.fft", theirs, "(the cost of dispatch)")
    x = RNG.standard_normal(2**20) + 1j * RNG.standard_normal(2**20)
    real = x.real.copy()
    single = x.astype(np.complex64)
    for name, ours, theirs in [
            ("orvalisx.fft 2^20", lambda: orvalisx.fft(x, workers=1), lambda: scipy.fft.fft(x, workers=1)),
            ("orvalisx.fft 2^20 float64 input", lambda: orvalisx.fft(real, workers=1),
             lambda: scipy.fft.fft(real, workers=1)),
            ("orvalisx.rfft 2^20", lambda: orvalisx.rfft(real, workers=1), lambda: scipy.fft.rfft(real, workers=1)),
            ("orvalisx.fft 2^20 complex64", lambda: orvalisx.fft(single, workers=1),
             lambda: scipy.fft.fft(single, workers=1))]:
        mine, peer = paired(ours, theirs, 10)
        line(name, mine, "scipy.fft (workers=1)", peer, "<= 1.0" if name == "orvalisx.fft 2^20" else "(for reference)")
    table = RNG.standard_normal((1000, 1024))
    mine, peer = paired(lambda: orvalisx.rfft(table, axis=0), lambda: scipy.fft.rfft(table, axis=0), 10)
    line("orvalisx.rfft (1000, 1024) axis=0", mine, "scipy.fft.rfft", peer, "(for reference)")


def transforms_on_two_threads():
    """Two Python threads, each transforming its own array, against one thread doing one, beside scipy.fft doing
    the same: the copies and conversions run without the GIL, so the threads slow each other only as much as
    the machine (memory bandwidth, a shared core) slows scipy's."""
    import threading

    import scipy.fft

    def seconds(function, arrays):
        start = threading.Barrier(len(arrays) + 1)

        def run(array):
            start.wait()
            function(array)

        workers = [threading.Thread(target=run, args=(a,)) for a in arrays]
        for worker in workers:
            worker.start()
        begin = time.perf_counter()
        start.wait()
        for worker in workers:
            worker.join()
        return time.perf_counter() - begin

    def two_over_one(function, arrays):
        two, one = [], []
        for _ in range(7):
            two.append(seconds(function, arrays))
            one.append(seconds(function, arrays[:1]))
        return statistics.median(two), statistics.median(one)

    for name, ours, theirs, shape, dtype in [
            ("fft 2^20 complex64", orvalisx.fft, scipy.fft.fft, (2**20,), np.complex64),
            ("rfft (256, 4096) float32 axis=0", lambda a: orvalisx.rfft(a, axis=0),
             lambda a: scipy.fft.rfft(a, axis=0), (256, 4096), np.float32)]:
        arrays = [RNG.standard_normal(shape).astype(dtype) for _ in range(2)]
        two, one = two_over_one(ours, arrays)
        peer_two, peer_one = two_over_one(theirs, arrays)
        print(f"{'two threads: ' + name:<34} {two * 1e6:10.0f} us, one {one * 1e6:10.0f} us: x{two / one:.2f}   "
              f"scipy.fft {peer_two * 1e6:10.0f} us, one {peer_one * 1e6:10.0f} us: x{peer_two / peer_one:.2f}   "
              f"goal <= 1.2 (or scipy's)")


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


def callbacks():
    """Searches and fits that call a Python function at every evaluation, beside scipy's."""
    import math

    import scipy.optimize

    for name, f, a, b in (("cos", math.cos, 0.0, 3.0), ("x^3 - 2x - 5", lambda x: x ** 3 - 2 * x - 5, 2.0, 3.0)):
        ours, theirs = paired(lambda: orvalisx.root(f, a, b), lambda: scipy.optimize.brentq(f, a, b, xtol=1e-12),
                              20_000)
        line(f"orvalisx.root {name}", ours, "scipy brentq", theirs, "<= 1.2")
    # A fit's round trip per model evaluation, beside the model called in a plain loop at the same points.
    x = np.linspace(0, 4, 1000)
    y = 5 * np.exp(-0.7 * x) + 1 + 0.01 * RNG.standard_normal(x.size)
    evaluations = 0

    def model(t, a, b, c):
        nonlocal evaluations
        evaluations += 1
        return a * math.exp(-b * t) + c

    orvalisx.fit(x, y, model=model, start=[4.0, 1.0, 0.0])
    per_fit, evaluations = evaluations, 0
    points = x.tolist()

    def plain_loop():
        for _ in range(per_fit // len(points)):
            for t in points:
                model(t, 4.0, 1.0, 0.0)

    ours, theirs = paired(lambda: orvalisx.fit(x, y, model=model, start=[4.0, 1.0, 0.0]), plain_loop, 3)
    print(f"{'orvalisx.fit model, per evaluation':<34} {ours / per_fit * 1e9:10.0f} ns   "
          f"{'the model in a loop':<22} {theirs / (per_fit // len(points) * len(points)) * 1e9:10.0f} ns   "
          f"({per_fit} evaluations a fit)")


def streams():
    """A first-order IIR over an array beside scipy.signal.lfilter of the same filter."""
    import math

    import scipy.signal

    x = RNG.standard_normal(10**6)
    w = 2 * 3.14152927 * 5.0 / 100.0  # the design of IIR(5, 100)
    pole = math.cos(w) / (math.sin(w) + 1)
    gain = (1 - pole) / 2
    iir = orvalisx.IIR(5.0, 100.0)
    iir(x[:1])
    ours, theirs = paired(lambda: iir(x), lambda: scipy.signal.lfilter([gain, gain], [1, -pole], x), 10)
    line("orvalisx.IIR 10^6 samples", ours, "scipy lfilter", theirs, "<= 1.0")


def interpolation():
    """10^6 spline queries over 10^6 knots beside scipy's CubicSpline evaluation (both set up beforehand)."""
    import scipy.interpolate

    n = 10**6
    x = np.cumsum(RNG.uniform(0.5, 1.5, n))
    y = np.sin(x / 50)
    ours, peer = orvalisx.Spline(x, y), scipy.interpolate.CubicSpline(x, y, bc_type="natural")
    for order, queries in (("random", RNG.uniform(x[0], x[-1], n)), ("sorted", np.sort(RNG.uniform(x[0], x[-1], n)))):
        mine, theirs = paired(lambda: ours(queries), lambda: peer(queries), 1, repeat=5)
        line(f"orvalisx.Spline 10^6 {order} queries", mine, "CubicSpline", theirs, "<= 2.0")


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
    scipy_transforms()
    transforms_on_two_threads()
    transforms()
    sorting()
    workers()
    fitting()
    callbacks()
    streams()
    interpolation()
    threads()
    if not options.skip_dask:
        dask_batch(4, options.series)


if __name__ == "__main__":
    main()
