"""Threads: kernels run without the GIL, take workers= as scipy.fft does, and give the results of one thread."""
import os
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest
import scipy.fft

import orvalisx as ox

RNG = np.random.default_rng(7)
BIG = {
    "sort": (ox.sort, RNG.standard_normal(4_000_000)),
    "fft": (ox.fft, RNG.standard_normal(2**21)),
    "fit": (lambda x: ox.fit(x, x ** 3 - x, degree=3), np.linspace(-1, 1, 100_000)),
}


@pytest.mark.parametrize("kernel", sorted(BIG))
def test_the_kernel_lets_other_python_threads_run(kernel):
    function, data = BIG[kernel]
    duration = []

    def run():
        start = time.perf_counter()
        function(data)
        duration.append(time.perf_counter() - start)

    worker = threading.Thread(target=run)
    longest_gap, last = 0.0, time.perf_counter()
    worker.start()
    while worker.is_alive():
        now = time.perf_counter()
        longest_gap, last = max(longest_gap, now - last), now
        time.sleep(0.001)
    worker.join()
    # Holding the GIL, the kernel would stop this thread for all of its duration.
    assert longest_gap < duration[0] / 2, f"{kernel}: {longest_gap:.3f} s without a turn in {duration[0]:.3f} s"


def batch_task(seed):
    """One unit of a batch: a fit, a transform and a sort of one series."""
    rng = np.random.default_rng(seed)
    x = np.linspace(0, 1, 100_000)
    y = 1 + 2 * x - 3 * x ** 2 + 0.5 * x ** 3 + 0.01 * rng.standard_normal(x.size)
    return ox.fit(x, y, degree=3).coefficients, ox.fft(y[:16384]), ox.sort(y)


def run_batch(threads, seeds):
    with ThreadPoolExecutor(threads) as pool:
        return list(pool.map(batch_task, seeds))


def test_threads_give_the_serial_results():
    # The wall time with threads is measured by bench/python_bench.py, not asserted here.
    seeds = range(32)
    serial = [batch_task(s) for s in seeds]
    for (fit, spectrum, ordered), (fit_1, spectrum_1, ordered_1) in zip(run_batch(4, seeds), serial):
        np.testing.assert_array_equal(fit, fit_1)
        np.testing.assert_array_equal(ordered, ordered_1)
        # Transforms agree to rounding: two arrays of one length may lie at alignments that
        # FFTW plans differently.
        np.testing.assert_allclose(spectrum, spectrum_1, rtol=1e-12, atol=1e-9)


def test_the_pool_gives_the_bits_of_one_thread():
    # Above the thresholds sorts run on the pool: the same bits; transforms the same to rounding.
    data = np.random.default_rng(11).standard_normal(1 << 21)
    one_sorted, one_spectrum = ox.sort(data), ox.fft(data)
    try:
        ox.set_max_threads(4)
        assert ox.max_threads() == 4
        np.testing.assert_array_equal(ox.sort(data), one_sorted)
        np.testing.assert_allclose(ox.fft(data), one_spectrum, rtol=1e-12, atol=1e-9)
        with pytest.raises(ox.Error) as refused:
            ox.set_max_threads(-1)
        assert refused.value.number == 5
    finally:
        ox.set_max_threads(1)


CORES = len(os.sched_getaffinity(0))
SORT_FROM, FFT_FROM = 1 << 18, 1 << 21  # the pool's thresholds: keys of a sort, points of a transform


@pytest.mark.parametrize("workers", [1, 2, 3, 300, 2**40, True, -1, -2, -CORES])
def test_workers_count_as_scipy_fft_counts_them(workers):
    if workers < -CORES:
        pytest.skip(f"{CORES} allowed core(s): {workers} is refused")
    # scipy counts negative values from os.cpu_count(), orvalisx from the cores the affinity mask allows: under a
    # mask narrower than the machine scipy is no oracle for them, the mask is.
    expected = min(CORES + 1 + workers if workers < 0 else workers, 256)
    if workers > 0 or CORES == os.cpu_count():
        with scipy.fft.set_workers(workers):
            assert expected == min(scipy.fft.get_workers(), 256)
    with ox.set_workers(workers):
        assert ox.get_workers() == expected
    assert ox.get_workers() == ox.max_threads()


def test_negative_workers_count_back_from_a_narrower_affinity_mask():
    if CORES < 2:
        pytest.skip("one core: no narrower mask")
    script = (
        "import os\n"
        "os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:2])\n"
        "import orvalisx as ox\n"
        "counts = []\n"
        "for w in (-1, -2):\n"
        "    with ox.set_workers(w):\n"
        "        counts.append(ox.get_workers())\n"
        "try:\n"
        "    ox.set_workers(-3)\n"
        "except ValueError:\n"
        "    counts.append('refused')\n"
        "print(counts)\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "[2, 1, 'refused']"


@pytest.mark.parametrize("workers, error", [(0, ValueError), (-CORES - 1, ValueError), (-10**9, ValueError),
                                            (2.0, TypeError), ("2", TypeError)])
def test_workers_out_of_range_or_not_an_int_are_refused_before_any_work(workers, error):
    if workers != -CORES - 1 or CORES == os.cpu_count():  # scipy counts from os.cpu_count()
        with pytest.raises(error):
            scipy.fft.fft(np.ones(4), workers=workers)  # the same values scipy refuses
    data = np.array([3.0, 1.0, 2.0])
    for call in (lambda: ox.sort(data, workers=workers), lambda: ox.fft(data, workers=workers),
                 lambda: ox.ifft(data, workers=workers), lambda: ox.fft([], workers=workers),
                 lambda: ox.ifft([], workers=workers), lambda: ox.sort(data[:0], workers=workers),
                 lambda: ox.set_workers(workers)):
        with pytest.raises(error) as refused:
            call()
        if error is ValueError:
            assert "workers" in str(refused.value)
    np.testing.assert_array_equal(data, [3.0, 1.0, 2.0])
    assert ox.get_workers() == ox.max_threads()


def test_a_call_s_workers_end_with_it_and_a_block_s_with_the_block():
    ox.sort(np.arange(5.0), workers=3)
    assert ox.get_workers() == ox.max_threads()
    with ox.set_workers(4):
        ox.fft(np.ones(8), workers=2)
        assert ox.get_workers() == 4
        with ox.set_workers(2):
            assert ox.get_workers() == 2
        assert ox.get_workers() == 4
    assert ox.get_workers() == ox.max_threads()
    with pytest.raises(KeyError):
        with ox.set_workers(3):
            raise KeyError("left by an exception")
    assert ox.get_workers() == ox.max_threads()
    block = ox.set_workers(2)
    with block:
        with pytest.raises(RuntimeError, match="entered already"):
            with block:  # it would lose the limit to give back
                pass
        assert ox.get_workers() == 2
    assert ox.get_workers() == ox.max_threads()
    with pytest.raises(RuntimeError, match="entered already"):
        with block:
            pass
    assert ox.get_workers() == ox.max_threads()
    try:
        ox.set_max_threads(3)
        assert ox.get_workers() == 3  # None is the process setting
        with ox.set_workers(1):
            assert ox.get_workers() == 1 and ox.max_threads() == 3
    finally:
        ox.set_max_threads(1)


THREAD_COUNT = """
import sys, numpy as np, orvalisx as ox
def threads():
    return int(next(l for l in open("/proc/self/status") if l.startswith("Threads:")).split()[1])
function, process, workers, size = getattr(ox, sys.argv[1]), int(sys.argv[2]), eval(sys.argv[3]), int(sys.argv[4])
ox.set_max_threads(process)
data = np.random.default_rng(3).standard_normal(size)
if sys.argv[1] in ("fft", "ifft"):
    data = data + 0.5j  # complex points: real samples of even length take a transform of half as many
before = threads()
function(data, workers=workers)
print(threads() - before)
"""


@pytest.mark.parametrize("function, process, workers, size, starts_threads", [
    ("sort", 1, None, SORT_FROM + 5, False),
    ("sort", 1, 4, SORT_FROM + 5, True),
    ("sort", 1, -1, SORT_FROM - 1, False),  # below the threshold: never the pool
    ("sort", 4, 1, SORT_FROM + 5, False),
    ("sort", 4, None, SORT_FROM + 5, True),
    ("fft", 1, 2, FFT_FROM, True),
    ("fft", 4, 1, FFT_FROM, False),
    ("ifft", 1, -1, FFT_FROM, True),
    ("ifft", 1, 4, FFT_FROM - 1, False),
    ("rfft", 1, 2, 2 * FFT_FROM, True),       # real samples: a transform of FFT_FROM points
    ("rfft", 1, 2, 2 * FFT_FROM - 2, False),
])
def test_workers_take_the_call_to_the_pool_or_keep_it_off(function, process, workers, size, starts_threads):
    # In a fresh process, since the pool's threads stay once started.
    if starts_threads and CORES < 2:
        pytest.skip("one core: the pool has no thread to start")
    done = subprocess.run([sys.executable, "-c", THREAD_COUNT, function, str(process), repr(workers), str(size)],
                          capture_output=True, text=True, check=True)
    assert (int(done.stdout) > 0) == starts_threads, done.stdout


@pytest.mark.parametrize("dtype", [np.float64, np.float32, np.int32, np.int16])
def test_sorts_with_workers_give_the_bits_of_one_thread(dtype):
    rng = np.random.default_rng(17)
    data = (rng.standard_normal(SORT_FROM + 999) * 1000).astype(dtype)
    if data.dtype.kind == "f":
        data[::1013] = np.nan
        data[5::1019] = -0.0
    for descending in (False, True):
        one = ox.sort(data, descending=descending)
        for workers in (2, -1):
            many = ox.sort(data, descending=descending, workers=workers)
            assert many.tobytes() == one.tobytes(), (descending, workers)


def test_transforms_with_workers_agree_with_one_thread_to_rounding():
    x = np.random.default_rng(19).standard_normal(FFT_FROM) + 0j
    one = ox.fft(x)
    np.testing.assert_allclose(ox.fft(x, workers=2), one, rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(ox.ifft(one, workers=-1), ox.ifft(one), rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(ox.ifft(one, workers=2), x, rtol=1e-12, atol=1e-9)


def test_two_python_threads_with_different_workers_at_once_each_get_their_own():
    rng = np.random.default_rng(23)
    keys = rng.standard_normal(SORT_FROM + 77)
    points = rng.standard_normal(FFT_FROM) + 0j
    one_sorted, one_spectrum = ox.sort(keys), ox.fft(points)
    start, blocks_set = threading.Barrier(2), threading.Barrier(2)
    failures = []

    def run(workers):
        try:
            start.wait()
            for _ in range(3):
                assert ox.sort(keys, workers=workers).tobytes() == one_sorted.tobytes()
                np.testing.assert_allclose(ox.fft(points, workers=workers), one_spectrum, rtol=1e-12, atol=1e-9)
            with ox.set_workers(workers):
                blocks_set.wait()  # both blocks are open now
                assert ox.get_workers() == workers
                assert ox.sort(keys).tobytes() == one_sorted.tobytes()
                blocks_set.wait()
        except Exception as failure:  # reported on the test's thread
            failures.append((workers, failure))
            start.abort()
            blocks_set.abort()

    threads = [threading.Thread(target=run, args=(workers,)) for workers in (1, 3)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures
    assert ox.get_workers() == ox.max_threads()


@pytest.mark.skipif(not hasattr(os, "geteuid") or os.geteuid() != 0, reason="needs root to become a user of its own")
def test_with_threads_refused_the_calls_complete_on_the_calling_thread():
    # The child becomes a user that runs nothing else and may not start a thread (RLIMIT_NPROC 1), as under a
    # container's pids limit; workers=3 then runs every call on the calling thread, with the same results.
    script = (
        "import os, resource\n"
        "import numpy as np\n"
        "import orvalisx as ox\n"
        "data = np.random.default_rng(3).standard_normal(1 << 21)\n"
        "one_sorted, one_spectrum = ox.sort(data), ox.fft(data)\n"
        "user = 40000 + os.getpid() % 20000\n"
        "os.setgroups([]); os.setgid(user); os.setuid(user)\n"
        "resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))\n"
        "assert (ox.sort(data, workers=3) == one_sorted).all()\n"
        "assert (ox.fft(data, workers=3) == one_spectrum).all()\n"
        "print('done')\n")
    environment = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120,
                          env=environment)
    assert done.returncode == 0 and done.stdout.strip() == "done", done.stderr
