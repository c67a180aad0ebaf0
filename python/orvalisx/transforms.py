"""orvalisx.fft, ifft, rfft, irfft, hfft and ihfft: scipy.fft's signatures over N-d arrays, on FFTX's transforms."""
from __future__ import annotations  # help() shows the annotations as written

import math
import operator
import threading
from typing import Optional

import numpy as np
import numpy.typing as npt
from numpy.fft import fftfreq, rfftfreq  # the sample frequencies, as scipy.fft re-exports them too

from . import _orvalisx
from ._controls import thread_control
from .workers import workers_scope

# What a transform takes and gives along its axis (transform_axis's shape argument).
_COMPLEX, _REAL_TO_HALF, _HALF_TO_REAL = 0, 1, 2

# Each norm's scale of the forward and of the inverse transform, as an index into _SCALES.
_NORMS = {None: (0, 2), "backward": (0, 2), "ortho": (1, 1), "forward": (2, 0)}
_SCALES = (lambda n: 1.0, lambda n: 1.0 / math.sqrt(n), lambda n: 1.0 / n)

# The dtypes transform_axis reads as they are; float16 is computed in single precision, as scipy.fft does.
_ELEMENT_TYPES = frozenset(np.dtype(t) for t in (
    np.float64, np.complex128, np.float32, np.complex64, np.int64, np.int32, np.int16, np.int8,
    np.uint64, np.uint32, np.uint16, np.uint8, np.bool_))

_local = threading.local()


class UnservedDtype(TypeError):
    """x has a dtype the transforms do not compute in (long double, object, text, ...)."""


def _elements(x):
    """x as a numpy array of native byte order and a dtype transform_axis reads."""
    array = x if type(x) is np.ndarray else np.asarray(x)
    dtype = array.dtype
    if dtype in _ELEMENT_TYPES:
        return array  # of any alignment
    if dtype == np.float16:
        return array.astype(np.float32)
    native = dtype.newbyteorder("=")
    if native in _ELEMENT_TYPES:
        return array.astype(native)
    raise UnservedDtype(f"x must hold integers, bools or float16/32/64 or complex64/128 numbers, not {dtype}")


def _control(welch):
    """The calling thread's FFTX for these transforms: one with the Welch window on, one without."""
    controls = getattr(_local, "controls", None)
    if controls is None:
        windowed = _orvalisx.FFTX(_orvalisx.StandaloneContainer())
        windowed.InitNew()
        windowed.Window_Welch = True
        controls = _local.controls = (thread_control(_orvalisx.FFTX), windowed)
    return controls[1 if welch else 0]


def _transform(shape, forward, x, n, axis, norm, workers, plan, welch=False):
    """The transform along one axis that the public functions share: their checks, then transform_axis."""
    if plan is not None:
        raise NotImplementedError("plan must be None: precomputed plans are not supported (nor by scipy.fft)")
    limited = workers_scope(workers)
    array = _elements(x)
    if shape == _REAL_TO_HALF and array.dtype.kind == "c":
        raise TypeError("x must be real, not complex")
    ndim = array.ndim
    axis = operator.index(axis)
    if not -ndim <= axis < ndim:
        raise np.AxisError(axis, ndim, "axis")
    if axis < 0:
        axis += ndim
    if n is None:
        size = array.shape[axis]
        n = 2 * (size - 1) if shape == _HALF_TO_REAL else size
        if n < 1:
            raise ValueError(f"Invalid number of FFT data points ({n}): x has {size} along axis {axis}; give n")
    else:
        n = operator.index(n)
        if n < 1:
            raise ValueError(f"Invalid number of FFT data points ({n}): n must be at least 1")
    try:
        scale = _SCALES[_NORMS[norm][0 if forward else 1]](n)
    except (KeyError, TypeError):
        raise ValueError(f'norm must be None, "backward", "ortho" or "forward", not {norm!r}') from None
    with limited:
        return _orvalisx.transform_axis(_control(welch), array, shape, forward, n, axis, scale)


_SIGNATURE = """x: an array of any shape (integers, bools, float16/32/64, complex64/128),
    transformed along axis (default -1, the last); n: the points of the
    transform (cut or padded with zeros along axis; default {n}).
    norm: None or "backward" (no scale forward, 1/n inverse), "ortho"
    (1/sqrt(n) both ways) or "forward" (1/n forward, none inverse).
    overwrite_x: accepted as scipy.fft's hint; x is never changed. workers:
    the most threads the call may use, as scipy.fft counts them (None: the
    count of the set_workers block in force, else the process setting; -1:
    every core the process may use; 0 raises ValueError); a transform of
    2^21 points or more then runs on the shared worker pool and agrees with
    one thread's result to rounding (real samples and half spectra of even
    n are transformed as n / 2 points). plan: must be None.
    Single-precision input (float16, float32, complex64) gives complex64
    (float32) results, computed in double precision and rounded; other input
    gives complex128 (float64)."""


_WELCH = """
    welch: weight the n points by the Welch window 1 - ((i - h) / h)**2,
    h = (n - 1) / 2, before the transform (needs n >= 2)."""


def fft(x: npt.ArrayLike, n: Optional[int] = None, axis: int = -1, norm: Optional[str] = None,
        overwrite_x: bool = False, workers: Optional[int] = None, *, plan=None, welch: bool = False) -> np.ndarray:
    """The discrete Fourier transform, as scipy.fft.fft: X[k] = sum_j x[j] exp(-2 pi i jk / n)."""
    return _transform(_COMPLEX, True, x, n, axis, norm, workers, plan, welch)


def ifft(x: npt.ArrayLike, n: Optional[int] = None, axis: int = -1, norm: Optional[str] = None,
         overwrite_x: bool = False, workers: Optional[int] = None, *, plan=None) -> np.ndarray:
    """The inverse transform, as scipy.fft.ifft: x[j] = sum_k X[k] exp(2 pi i jk / n) / n."""
    return _transform(_COMPLEX, False, x, n, axis, norm, workers, plan)


def rfft(x: npt.ArrayLike, n: Optional[int] = None, axis: int = -1, norm: Optional[str] = None,
         overwrite_x: bool = False, workers: Optional[int] = None, *, plan=None, welch: bool = False) -> np.ndarray:
    """The transform of real x, as scipy.fft.rfft: the points 0 to n // 2 of fft(x, n) (complex x: TypeError)."""
    return _transform(_REAL_TO_HALF, True, x, n, axis, norm, workers, plan, welch)


def irfft(x: npt.ArrayLike, n: Optional[int] = None, axis: int = -1, norm: Optional[str] = None,
          overwrite_x: bool = False, workers: Optional[int] = None, *, plan=None) -> np.ndarray:
    """The inverse of rfft, as scipy.fft.irfft: n real samples from the points 0 to n // 2 of a Hermitian
    spectrum (the imaginary parts of point 0 and, for even n, of point n / 2 are ignored)."""
    return _transform(_HALF_TO_REAL, False, x, n, axis, norm, workers, plan)


def hfft(x: npt.ArrayLike, n: Optional[int] = None, axis: int = -1, norm: Optional[str] = None,
         overwrite_x: bool = False, workers: Optional[int] = None, *, plan=None) -> np.ndarray:
    """The transform of a Hermitian signal given by its points 0 to n // 2, as scipy.fft.hfft: n real values."""
    return _transform(_HALF_TO_REAL, True, x, n, axis, norm, workers, plan)


def ihfft(x: npt.ArrayLike, n: Optional[int] = None, axis: int = -1, norm: Optional[str] = None,
          overwrite_x: bool = False, workers: Optional[int] = None, *, plan=None) -> np.ndarray:
    """The inverse of hfft, as scipy.fft.ihfft: the points 0 to n // 2 of ifft(x, n) of real x."""
    return _transform(_REAL_TO_HALF, False, x, n, axis, norm, workers, plan)


for _function, _default_n, _extra in ((fft, "x.shape[axis]", _WELCH), (ifft, "x.shape[axis]", ""),
                                      (rfft, "x.shape[axis]", _WELCH), (irfft, "2 * (x.shape[axis] - 1)", ""),
                                      (hfft, "2 * (x.shape[axis] - 1)", ""), (ihfft, "x.shape[axis]", "")):
    _function.__doc__ = _function.__doc__.rstrip() + "\n\n    " + _SIGNATURE.format(n=_default_n) + _extra
del _function, _default_n, _extra

__all__ = ["fft", "ifft", "rfft", "irfft", "hfft", "ihfft", "fftfreq", "rfftfreq"]
