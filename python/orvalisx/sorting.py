"""orvalisx.sort: a sorted copy of an array of one of the four element types."""
from __future__ import annotations  # help() shows the annotations as written

from typing import Optional

import numpy as np
import numpy.typing as npt

from . import _orvalisx
from ._controls import thread_control
from ._errors import Error
from .workers import workers_scope

_LONG_MAX = 2**31 - 1

_VECTOR_SORTS = {
    np.dtype(np.float64): "VectorSort_Double",
    np.dtype(np.float32): "VectorSort_Single",
    np.dtype(np.int32): "VectorSort_Long",
    np.dtype(np.int16): "VectorSort_Integer",
}


def sort(a: npt.ArrayLike, descending: bool = False, workers: Optional[int] = None) -> np.ndarray:
    """A sorted copy of the 1-D array a (float64, float32, int32 or int16).

    The sort is stable. Unlike numpy.sort, a NaN keeps its place and the
    stretches between NaNs are sorted each by itself. Descending order is the
    ascending result reversed (so equal keys come out in reverse input order).
    workers: the most threads this call may use, as scipy.fft counts them
    (None: the count of the set_workers block in force, else the process
    setting; -1: every core the process may use; 0 raises ValueError); from
    2^18 elements the sort then runs on the shared worker pool, giving the
    same bits as on one thread.
    """
    limited = workers_scope(workers)
    values = np.asarray(a)
    member = _VECTOR_SORTS.get(values.dtype)
    if member is None:
        raise TypeError(f"a must have dtype float64, float32, int32 or int16, not {values.dtype}")
    if values.ndim != 1:
        raise ValueError(f"a must be one-dimensional, not of shape {values.shape}")
    if values.size > _LONG_MAX:
        raise ValueError(f"a has {values.size} elements; at most {_LONG_MAX} can be sorted")
    result = np.array(values, order="C", copy=True)
    sorter = thread_control(_orvalisx.SortX)
    sorter.SortOrder = 1 if descending else 0
    with limited:
        status = getattr(sorter, member)(result, result.size)
    if status != 1:
        raise Error(7)  # the only failure left for a valid count: no memory for the working vectors
    return result
