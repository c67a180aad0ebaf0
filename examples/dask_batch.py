#!/usr/bin/python3
"""Batch runs of orvalisx on a Dask cluster: fits of many series and transforms of a long signal.

Fits a cubic polynomial and the nonlinear model a exp(-b x) + c to each of N
series (the rows of a 2-D dask array, by orvalisx.dask.fit_rows), and takes
the Welch-windowed power spectrum of each chunk of a long signal (a 1-D dask
array, by orvalisx.dask.chunk_spectra), on a dask.distributed cluster; then
does the same work serially in this process with orvalisx.fit and
orvalisx.rfft and checks that both give the same numbers.

  dask_batch.py                         # a LocalCluster of 4 worker processes on this machine
  dask_batch.py --scheduler HOST:PORT   # an existing cluster (its workers need orvalisx installed)

Every block of series and every chunk is made from its own seeds on the
worker, so only seeds and results travel. Exits 0 when the distributed results
equal the serial ones.
"""
import argparse
import math
import sys
import time

import dask.array as da
import numpy as np

import orvalisx
import orvalisx.dask

SERIES_PER_TASK = 25


def make_series(seed, points):
    """The series of one seed: x in [0, 4] and a noisy decay."""
    rng = np.random.default_rng(seed)
    x = np.linspace(0.0, 4.0, points)
    a, b, c = rng.uniform(1, 5), rng.uniform(0.2, 2), rng.uniform(-1, 1)
    return x, a * np.exp(-b * x) + c + 0.02 * rng.standard_normal(points)


def decay(x, a, b, c):
    """The nonlinear model, called with one abscissa at a time (math is faster than numpy on floats)."""
    return a * math.exp(-b * x) + c


def fit_series(seeds, points):
    """One row per seed: the cubic's 4 coefficients, then a, b, c of the decay, then both statuses."""
    rows = []
    for seed in seeds:
        x, y = make_series(seed, points)
        cubic = orvalisx.fit(x, y, degree=3)
        model = orvalisx.fit(x, y, model=decay, start=[2.0, 1.0, 0.0])
        rows.append(np.concatenate([cubic.coefficients, model.coefficients, [cubic.status, model.status]]))
    return np.array(rows)


def make_chunk(index, length):
    """Chunk index of the long signal: a 50 Hz tone in noise, sampled at 1 kHz."""
    rng = np.random.default_rng(1_000_000 + index)
    t = (index * length + np.arange(length)) / 1000.0
    return np.sin(2 * np.pi * 50.0 * t) + 0.5 * rng.standard_normal(length)


def chunk_spectrum(index, length):
    """The Welch-windowed power spectrum of chunk index (frequencies 0 to 500 Hz)."""
    return np.abs(orvalisx.rfft(make_chunk(index, length), welch=True)) ** 2


def seed_blocks(series):
    return [range(start, min(start + SERIES_PER_TASK, series)) for start in range(0, series, SERIES_PER_TASK)]


def series_array(series, points):
    """The series as a 2-D dask array, one row per seed, each block of rows made on the worker that fits it."""
    blocks = seed_blocks(series)

    def block(block_id):
        return np.array([make_series(seed, points)[1] for seed in blocks[block_id[0]]])

    return da.map_blocks(block, dtype=np.float64, chunks=(tuple(len(b) for b in blocks), (points,)))


def signal_array(chunks, length):
    """The long signal as a 1-D dask array of chunks, each made on its worker."""
    return da.map_blocks(lambda block_id: make_chunk(block_id[0], length), dtype=np.float64,
                         chunks=((length,) * chunks,))


def run_serial(options):
    start = time.perf_counter()
    fits = np.vstack([fit_series(block, options.points) for block in seed_blocks(options.series)])
    fit_time = time.perf_counter() - start
    spectra = [chunk_spectrum(i, options.chunk) for i in range(options.chunks)]
    return fits, np.array(spectra), fit_time


def run_distributed(client, options):
    x = np.linspace(0.0, 4.0, options.points)
    y = series_array(options.series, options.points)
    cubic = orvalisx.dask.fit_rows(x, y, degree=3)
    model = orvalisx.dask.fit_rows(x, y, model=decay, start=[2.0, 1.0, 0.0])
    start = time.perf_counter()
    parts = client.compute([cubic.coefficients, model.coefficients, cubic.status, model.status], sync=True)
    fit_time = time.perf_counter() - start
    fits = np.column_stack(parts)
    spectra = np.abs(orvalisx.dask.chunk_spectra(signal_array(options.chunks, options.chunk), welch=True)) ** 2
    return fits, client.compute(spectra, sync=True), fit_time


def connect(options):
    """A client of the scheduler given, or of a new LocalCluster on the loopback interface."""
    from dask.distributed import Client, LocalCluster

    if options.scheduler:
        return Client(options.scheduler), None
    cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None)
    return Client(cluster), cluster


def parse(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scheduler", metavar="HOST:PORT", help="an existing scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=4, help="worker processes of the LocalCluster (default 4)")
    parser.add_argument("--series", type=int, default=2000, help="number of series to fit (default 2000)")
    parser.add_argument("--points", type=int, default=200, help="points per series (default 200)")
    parser.add_argument("--chunks", type=int, default=64, help="chunks of the long signal (default 64)")
    parser.add_argument("--chunk", type=int, default=65536, help="samples per chunk (default 65536)")
    return parser.parse_args(argv)


def main(argv=None):
    options = parse(argv)
    client, cluster = connect(options)
    try:
        client.wait_for_workers(1)
        workers = len(client.scheduler_info()["workers"])
        client.run(lambda: __import__("orvalisx"))  # every worker must be able to import the module
        fits, spectra, distributed_time = run_distributed(client, options)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    serial_fits, serial_spectra, serial_time = run_serial(options)

    fits_equal = np.array_equal(fits, serial_fits, equal_nan=True)
    # Transforms agree to rounding: the transform's plan may differ between processes.
    spectrum_error = np.max(np.abs(spectra - serial_spectra)) / np.max(np.abs(serial_spectra))
    spectra_equal = spectrum_error <= 1e-13
    converged = int(np.sum(fits[:, -2:] == 0))
    print(f"{options.series} series on {workers} workers: batch fit {distributed_time:.3f} s, "
          f"serially {serial_time:.3f} s, speed-up {serial_time / distributed_time:.2f}")
    print(f"{converged} of {2 * options.series} fits converged; {options.chunks} chunk spectra")
    print(f"fits equal to the serial run: {fits_equal}; spectra equal to rounding: {spectra_equal} "
          f"(largest difference {spectrum_error:.1e} of the peak)")
    return 0 if fits_equal and spectra_equal else 1


if __name__ == "__main__":
    sys.exit(main())
