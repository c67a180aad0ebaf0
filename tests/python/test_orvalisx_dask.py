"""orvalisx.dask and dask.array.fft.fft_wrap on orvalisx's transforms, on a LocalCluster: equal to serial runs."""
import math

import numpy as np
import pytest

import orvalisx as ox

distributed = pytest.importorskip("dask.distributed")
import dask  # noqa: E402
import dask.array as da  # noqa: E402
import dask.array.fft  # noqa: E402

import orvalisx.dask as oxd  # noqa: E402

RNG = np.random.default_rng(6)


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.mark.parametrize("name, axis", [("fft", -1), ("ifft", 0), ("rfft", -1), ("irfft", 0), ("hfft", -1),
                                        ("ihfft", 0), ("fftn", None), ("rfft2", None)])
def test_fft_wrap_runs_orvalisx_s_transforms_on_each_chunk(client, name, axis):
    values = RNG.standard_normal((40, 64))
    if name in ("ifft", "irfft", "hfft", "fftn"):
        values = values + 1j * RNG.standard_normal(values.shape)
    # The transformed axis must be one chunk: rows split for axis -1, columns for axis 0, neither for N-d.
    chunks = {-1: (10, 64), 0: (40, 16), None: (40, 64)}[axis]
    wrapped = dask.array.fft.fft_wrap(getattr(ox, name))
    lazy = wrapped(da.from_array(values, chunks=chunks)) if axis is None else \
        wrapped(da.from_array(values, chunks=chunks), axis=axis)
    result = client.compute(lazy).result()
    serial = getattr(ox, name)(values) if axis is None else getattr(ox, name)(values, axis=axis)
    assert result.dtype == serial.dtype and result.shape == serial.shape
    np.testing.assert_allclose(result, serial, rtol=1e-13, atol=1e-13 * np.max(np.abs(serial)))


def decay(x, a, b, c):
    return a * math.exp(-b * x) + c


def straight(x, *parameters):
    return parameters[0] + parameters[1] * x


def series(rows, points):
    x = np.linspace(0.0, 4.0, points)
    a, b, c = RNG.uniform(1, 5, (rows, 1)), RNG.uniform(0.2, 2, (rows, 1)), RNG.uniform(-1, 1, (rows, 1))
    return x, a * np.exp(-b * x) + c + 0.02 * RNG.standard_normal((rows, points))


@pytest.mark.parametrize("arguments", [dict(degree=3), dict(degree=0), dict(model=decay, start=[2.0, 1.0, 0.0]),
                                       dict(model=decay), dict(model=straight, start=[0.5, 0.5]),
                                       dict(degree=2, sigma="shared"),
                                       dict(degree=1, sigma="per point")])
def test_fit_rows_equals_fitting_each_row_serially(client, arguments):
    x, values = series(57, 40)
    sigma = arguments.pop("sigma", None)
    if sigma == "shared":
        sigma = RNG.uniform(0.5, 2, 40)
    elif sigma == "per point":
        sigma = RNG.uniform(0.5, 2, values.shape)
    y = da.from_array(values, chunks=(10, 15))  # blocks of rows, the columns split too
    per_point = sigma is not None and sigma.ndim == 2
    lazy = oxd.fit_rows(x, y, sigma=da.from_array(sigma, chunks=7) if per_point else sigma, **arguments)
    coefficients, stddev, chi_square, status = client.compute(
        [lazy.coefficients, lazy.stddev, lazy.chi_square, lazy.status], sync=True)
    serial = [ox.fit(x, values[row], sigma=sigma[row] if per_point else sigma, **arguments)
              for row in range(values.shape[0])]
    np.testing.assert_array_equal(coefficients, [r.coefficients for r in serial])
    np.testing.assert_array_equal(stddev, [r.stddev for r in serial])
    np.testing.assert_array_equal(chi_square, [r.chi_square for r in serial])
    np.testing.assert_array_equal(status, [r.status for r in serial])
    assert status.dtype == np.int32 and coefficients.shape == (57, len(serial[0].coefficients))


@pytest.mark.parametrize("dtype, chunks, n, welch", [(np.float64, 256, None, True), (np.float64, (256, 256, 100), 256,
                                                     False), (np.complex128, 128, 200, True),
                                                     (np.float32, 64, None, False), (np.int16, 50, 64, True),
                                                     (np.float64, (300, 300, 12), None, False)])
def test_chunk_spectra_are_the_transforms_of_the_chunks(client, dtype, chunks, n, welch):
    values = (RNG.standard_normal(sum(chunks) if isinstance(chunks, tuple) else 1024) * 100).astype(np.float64)
    if np.dtype(dtype).kind == "c":
        values = values + 1j * RNG.standard_normal(values.size)
    values = values.astype(dtype)
    signal = da.from_array(values, chunks=chunks)
    lazy = oxd.chunk_spectra(signal, n=n, welch=welch)
    spectra = client.compute(lazy).result()
    transform = ox.fft if np.dtype(dtype).kind == "c" else ox.rfft
    serial = np.array([transform(values[start:start + size], n=n or signal.chunks[0][0], welch=welch)
                       for start, size in zip(np.cumsum((0,) + signal.chunks[0][:-1]), signal.chunks[0])])
    assert spectra.dtype == serial.dtype == lazy.dtype and spectra.shape == serial.shape == lazy.shape
    np.testing.assert_allclose(spectra, serial, rtol=1e-13, atol=1e-13 * np.max(np.abs(serial)))


@pytest.mark.parametrize("call, error, words", [
    (lambda: oxd.fit_rows(np.arange(4.0), da.ones(4), degree=1), ValueError, "y must be two-dimensional"),
    (lambda: oxd.fit_rows(np.arange(3.0), da.ones((2, 4)), degree=1), ValueError,
     "x must have one abscissa per column of y (4), not shape (3,)"),
    (lambda: oxd.fit_rows(np.arange(4.0), da.ones((2, 4))), ValueError, "give exactly one of degree and model"),
    (lambda: oxd.fit_rows(np.arange(4.0), da.ones((2, 4)), degree=1, model=decay), ValueError, "exactly one"),
    (lambda: oxd.fit_rows(np.arange(4.0), da.ones((2, 4)), degree=1, sigma=np.ones((2, 3))), ValueError,
     "sigma must have y's shape (2, 4) (or be 1-D), not (2, 3)"),
    (lambda: oxd.fit_rows(np.arange(4.0), da.ones((2, 4)), degree=1.5), TypeError, "integer"),
    (lambda: oxd.chunk_spectra(da.ones((2, 4))), ValueError, "signal must be one-dimensional"),
    (lambda: oxd.chunk_spectra(da.ones(10, chunks=(4, 6))), ValueError,
     "signal has chunks of up to 6 samples, longer than n = 4: rechunk it"),
    (lambda: oxd.chunk_spectra(da.ones(9, chunks=(4, 5))), ValueError, "chunks of up to 5 samples, longer than n = 4"),
    (lambda: oxd.chunk_spectra(da.ones(10, chunks=5), n=0), ValueError, "longer than n = 0"),
])
def test_bad_arguments_are_refused_before_anything_is_computed(call, error, words):
    with pytest.raises(error) as refused:
        call()
    assert words in str(refused.value)


def test_fit_errors_reach_the_caller_when_computed(client):
    lazy = oxd.fit_rows(np.arange(4.0), da.ones((2, 4)), degree=200)
    with pytest.raises(ValueError, match="degree 200: must be a whole number from 0 to 99"):
        client.compute(lazy.coefficients).result()
