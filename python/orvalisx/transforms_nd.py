"""orvalisx.fftn and its siblings: scipy.fft's N-d transforms, as 1-D transforms along each axis in turn."""
from __future__ import annotations  # help() shows the annotations as written

import operator
from typing import Optional, Sequence

import numpy as np
import numpy.typing as npt

from .transforms import _COMPLEX, _HALF_TO_REAL, _REAL_TO_HALF, _elements, _transform
from .workers import workers_scope


def _integers(values, name):
    """values (an int or a sequence of ints) as a list of ints; a TypeError naming the argument otherwise."""
    try:
        return [operator.index(values)]
    except TypeError:
        pass
    try:
        return [operator.index(value) for value in values]
    except TypeError:
        raise TypeError(f"{name} must be an int or a sequence of ints, not {values!r}") from None


def _points_and_axes(array, s, axes):
    """The points along each axis transformed, and those axes (non-negative), by scipy.fft's rules:
    axes None is every axis, or the last len(s) ones when s is given; s None (or an entry -1) the sizes."""
    ndim = array.ndim
    if axes is not None:
        axes = _integers(axes, "axes")
        for axis in axes:
            if not -ndim <= axis < ndim:
                raise np.AxisError(axis, ndim, "axes")
        axes = [axis % ndim for axis in axes]
        if len(set(axes)) != len(axes):
            raise ValueError(f"axes must be distinct, not {axes}")
    if s is None:
        axes = list(range(ndim)) if axes is None else axes
        return [array.shape[axis] for axis in axes], axes
    s = _integers(s, "s")
    if axes is None:
        if len(s) > ndim:
            raise ValueError(f"s has {len(s)} entries, more than the {ndim} axes of x")
        axes = list(range(ndim - len(s), ndim))
    elif len(s) != len(axes):
        raise ValueError(f"s and axes must have the same length, not {len(s)} and {len(axes)}")
    return [array.shape[axis] if points == -1 else points for points, axis in zip(s, axes)], axes


def _nd(first, forward, x, s, axes, norm, workers, plan):
    """The transform of shape first along the last of the axes, then complex transforms along the others (for
    a half spectrum: those first, then first's along the last axis)."""
    if plan is not None:
        raise NotImplementedError("plan must be None: precomputed plans are not supported (nor by scipy.fft)")
    limited = workers_scope(workers)
    array = _elements(x)
    points, axes = _points_and_axes(array, s, axes)
    if first == _COMPLEX and not axes:
        single = array.dtype in (np.float32, np.complex64)
        return array.astype(np.complex64 if single else np.complex128)  # no axis: x itself, as complex
    if not axes:
        raise ValueError("axes must name at least one axis")
    if first == _HALF_TO_REAL and s is None:
        points[-1] = 2 * (array.shape[axes[-1]] - 1)
    steps = [(first, axes[-1], points[-1])] + [(_COMPLEX, axis, n) for axis, n in zip(axes[-2::-1], points[-2::-1])]
    if first == _HALF_TO_REAL:
        steps.reverse()
    with limited:
        for shape, axis, n in steps:
            array = _transform(shape, forward, array, n, axis, norm, None, None)
    return array


_ND = """

    x: an array of any shape (integers, bools, float16/32/64, complex64/128).
    s: the points along each axis transformed (cut or padded with zeros; by
    default, and for an entry -1, the size of x along it, {last}).
    axes: the axes (default: the last len(s) ones when s is given, else
    {axes}). norm, overwrite_x, workers and plan as for fft. The axes are
    transformed one after the other."""


def _n_d(name, first, forward, doc):
    """The N-d transform name: first's transform along the last of the axes, complex ones along the others."""
    def transform(x: npt.ArrayLike, s: Optional[Sequence[int]] = None, axes: Optional[Sequence[int]] = None,
                  norm: Optional[str] = None, overwrite_x: bool = False, workers: Optional[int] = None, *,
                  plan=None) -> np.ndarray:
        return _nd(first, forward, x, s, axes, norm, workers, plan)

    transform.__name__ = transform.__qualname__ = name
    transform.__doc__ = doc + _ND.format(last="but 2 * (size - 1) for the last axis of irfftn and hfftn",
                                         axes="every axis")
    return transform


def _two_d(nd):
    """The 2-D form of an N-d transform: axes (-2, -1) by default."""
    def two_d(x: npt.ArrayLike, s: Optional[Sequence[int]] = None, axes: Sequence[int] = (-2, -1),
              norm: Optional[str] = None, overwrite_x: bool = False, workers: Optional[int] = None, *,
              plan=None) -> np.ndarray:
        return nd(x, s, axes, norm, overwrite_x, workers, plan=plan)

    two_d.__name__ = two_d.__qualname__ = nd.__name__[:-1] + "2"
    two_d.__doc__ = (nd.__doc__.split(",")[0].replace("N-d", "2-D") + f", as scipy.fft.{two_d.__name__}: "
                     f"{nd.__name__} over axes (-2, -1) by default." + _ND.format(last="but 2 * (size - 1) "
                     "for the last axis of irfft2 and hfft2", axes="(-2, -1)"))
    return two_d


fftn = _n_d("fftn", _COMPLEX, True, "The N-d discrete Fourier transform, as scipy.fft.fftn (no axes: x as complex).")
ifftn = _n_d("ifftn", _COMPLEX, False, "The N-d inverse transform, as scipy.fft.ifftn (no axes: x as complex).")
rfftn = _n_d("rfftn", _REAL_TO_HALF, True,
             "The N-d transform of real x, as scipy.fft.rfftn: rfft along the last axis, fft along the others.")
irfftn = _n_d("irfftn", _HALF_TO_REAL, False,
              "The inverse of rfftn, as scipy.fft.irfftn: ifft along all axes but the last, then irfft along it.")
hfftn = _n_d("hfftn", _HALF_TO_REAL, True, "The N-d transform of a Hermitian signal, as scipy.fft.hfftn: fft "
             "along all axes but the last, then hfft along it.")
ihfftn = _n_d("ihfftn", _REAL_TO_HALF, False,
              "The inverse of hfftn, as scipy.fft.ihfftn: ihfft along the last axis, ifft along the others.")
fft2, ifft2, rfft2, irfft2, hfft2, ihfft2 = (_two_d(f) for f in (fftn, ifftn, rfftn, irfftn, hfftn, ihfftn))

__all__ = ["fftn", "ifftn", "rfftn", "irfftn", "hfftn", "ihfftn", "fft2", "ifft2", "rfft2", "irfft2", "hfft2",
           "ihfft2"]
