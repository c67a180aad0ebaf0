"""orvalisx.fft and orvalisx.ifft: numpy's conventions on FFTX."""
from __future__ import annotations  # help() shows the annotations as written

from typing import Optional

import numpy as np
import numpy.typing as npt

from . import _orvalisx
from ._controls import thread_control
from .workers import workers_scope


def _complex_points(x):
    """A new C-contiguous complex128 copy of the 1-D sequence x."""
    points = np.array(x, dtype=np.complex128, order="C", copy=True)
    if points.ndim != 1:
        raise ValueError(f"x must be one-dimensional, not of shape {points.shape}")
    return points


def fft(x: npt.ArrayLike, welch: bool = False, workers: Optional[int] = None) -> npt.NDArray[np.complex128]:
    """The discrete Fourier transform of x, as numpy.fft.fft computes it.

    x: a 1-D sequence, real or complex. welch: weight the points by the Welch
    window 1 - ((i - h) / h)**2, h = (n - 1) / 2, first (needs n >= 2).
    workers: the most threads this call may use, as scipy.fft counts them
    (None: the count of the set_workers block in force, else the process
    setting; -1: every core the process may use; 0 raises ValueError); from
    2^21 points the transform then runs on the shared worker pool and
    agrees with one thread's result to rounding.
    Returns a new complex128 array: X[k] = sum_j x[j] exp(-2 pi i jk / n).
    """
    limited = workers_scope(workers)
    points = _complex_points(x)
    if points.size == 0:
        return points
    transform = thread_control(_orvalisx.FFTX)
    transform.Window_Welch = bool(welch)
    with limited:
        transform.FFT(points.view(np.float64), points.size)
    return points


def ifft(X: npt.ArrayLike, workers: Optional[int] = None) -> npt.NDArray[np.complex128]:
    """The inverse transform, as numpy.fft.ifft computes it (divided by n).

    workers: as for fft. Returns a new complex128 array:
    x[j] = sum_k X[k] exp(2 pi i jk / n) / n.
    """
    limited = workers_scope(workers)
    points = _complex_points(X)
    if points.size == 0:
        return points
    transform = thread_control(_orvalisx.FFTX)
    with limited:
        transform.IFFT(points.view(np.float64), points.size)
    points /= points.size
    return points
