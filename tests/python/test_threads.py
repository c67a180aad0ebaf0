"""Threads: kernels run without the GIL and give the same results as on one thread."""
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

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
