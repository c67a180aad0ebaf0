"""orvalisx.dask: batch fits and spectra on Dask arrays, computed block by block wherever Dask runs them.

    import orvalisx.dask
    fits = orvalisx.dask.fit_rows(x, y, degree=3)      # y: a 2-D dask array, one series per row
    coefficients, status = dask.compute(fits.coefficients, fits.status)
    spectra = orvalisx.dask.chunk_spectra(signal, welch=True)   # one row per chunk of a 1-D dask array

Every function returns dask arrays and computes nothing itself; each block is
done by orvalisx.fit or orvalisx.rfft/fft on one worker, so a result equals
the serial run of the same calls (the transforms' to rounding where two
processes plan a length differently). For a transform along an axis held in
one chunk, dask.array.fft.fft_wrap(orvalisx.fft) (or rfft, fftn, ...) serves.
"""
import functools
import operator
from dataclasses import dataclass
from typing import Callable, Optional

import dask
import dask.array as da
import numpy as np
import numpy.typing as npt

from .fitting import _parameter_count, fit
from .transforms import fft, rfft


@dataclass(frozen=True)
class RowFits:
    """The fits of fit_rows, one row (entry) per row of y, as dask arrays of one graph.

    coefficients and stddev: (rows, parameters) float64; chi_square: (rows,)
    float64; status: (rows,) int32, as in orvalisx.FitResult.
    """

    coefficients: da.Array
    stddev: da.Array
    chi_square: da.Array
    status: da.Array


def _fit_block(y, sigma=None, *, x, shared_sigma, degree, model, start, count):
    """The packed fits of the rows of one block: coefficients, stddev, chi-square and status per row.
    sigma: the block's rows of a 2-D sigma; shared_sigma: a 1-D sigma for every row."""
    packed = np.empty((y.shape[0], 2 * count + 2))
    for row in range(y.shape[0]):
        result = fit(x, y[row], degree=degree, model=model, start=start,
                     sigma=shared_sigma if sigma is None else sigma[row])
        packed[row] = np.concatenate([result.coefficients, result.stddev, [result.chi_square, result.status]])
    return packed


def fit_rows(x: npt.ArrayLike, y: da.Array, degree: Optional[int] = None,
             model: Optional[Callable[..., float]] = None, start: Optional[npt.ArrayLike] = None,
             sigma=None) -> RowFits:
    """orvalisx.fit of each row of the 2-D dask array y against the abscissae x, one task per block of rows.

    x: the 1-D abscissae every row shares. degree, model and start: as for
    orvalisx.fit (exactly one of degree and model). sigma: None, 1-D (shared
    by the rows) or an array of y's shape. The columns of y (and of a 2-D
    sigma) are brought into one chunk. Returns a RowFits of lazy dask arrays.
    """
    y = da.asarray(y)
    if y.ndim != 2:
        raise ValueError(f"y must be two-dimensional (one series per row), not of shape {y.shape}")
    x = np.asarray(x, dtype=np.float64)
    if x.shape != (y.shape[1],):
        raise ValueError(f"x must have one abscissa per column of y ({y.shape[1]}), not shape {x.shape}")
    if (degree is None) == (model is None):
        raise ValueError("give exactly one of degree and model")
    if model is not None:
        count = _parameter_count(model) if start is None else len(start)
    else:
        count = operator.index(degree) + 1
    y = y.rechunk({1: -1})
    arguments, shared_sigma = [y], None
    if sigma is not None and np.ndim(sigma) == 2:
        sigma = da.asarray(sigma)
        if sigma.shape != y.shape:
            raise ValueError(f"sigma must have y's shape {y.shape} (or be 1-D), not {sigma.shape}")
        arguments.append(sigma.rechunk(y.chunks))
    elif sigma is not None:
        shared_sigma = np.asarray(sigma, dtype=np.float64)
    block = functools.partial(_fit_block, x=x, shared_sigma=shared_sigma, degree=degree, model=model, start=start,
                              count=count)
    packed = da.map_blocks(block, *arguments, dtype=np.float64, chunks=(y.chunks[0], (2 * count + 2,)))
    return RowFits(packed[:, :count], packed[:, count:2 * count], packed[:, 2 * count],
                   packed[:, 2 * count + 1].astype(np.int32))


def _spectrum_row(chunk, n, welch):
    transform = fft if np.iscomplexobj(chunk) else rfft
    return transform(chunk, n=n, welch=welch)


def chunk_spectra(signal: da.Array, n: Optional[int] = None, welch: bool = False) -> da.Array:
    """The transform of each chunk of the 1-D dask array signal, as the rows of a 2-D dask array.

    A real signal's row is orvalisx.rfft of the chunk (n // 2 + 1 points), a
    complex one's orvalisx.fft (n points); welch: each chunk weighted by the
    Welch window first. n: the points of each transform (default the first
    chunk's size); a chunk shorter than n is padded with zeros, and one longer
    raises ValueError (rechunk the signal). abs(row) ** 2 is its power spectrum.
    """
    signal = da.asarray(signal)
    if signal.ndim != 1:
        raise ValueError(f"signal must be one-dimensional, not of shape {signal.shape}")
    chunks = signal.chunks[0]
    n = chunks[0] if n is None else operator.index(n)
    if max(chunks) > n:
        raise ValueError(f"signal has chunks of up to {max(chunks)} samples, longer than n = {n}: rechunk it")
    sample = _spectrum_row(np.zeros(n, signal.dtype), n, False)  # the rows' size and dtype
    points, dtype = sample.size, sample.dtype
    rows = [da.from_delayed(dask.delayed(_spectrum_row, pure=True)(block, n, welch), shape=(points,), dtype=dtype)
            for block in signal.to_delayed()]
    return da.stack(rows)


__all__ = ["RowFits", "fit_rows", "chunk_spectra"]
