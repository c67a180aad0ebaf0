"""orvalisx.sort: a sorted copy of an array of any real, integer or bool dtype, along an axis."""
from __future__ import annotations  # help() shows the annotations as written

import operator
from typing import Optional

import numpy as np
import numpy.typing as npt

from . import _orvalisx
from .workers import workers_scope

try:  # numpy 2
    from numpy.lib.array_utils import normalize_axis_index
except ImportError:  # numpy 1
    from numpy.core.multiarray import normalize_axis_index


def sort(a: npt.ArrayLike, descending: bool = False, workers: Optional[int] = None, *,
         axis: Optional[int] = -1) -> np.ndarray:
    """A sorted copy of a, along axis (the last by default; None sorts a flattened).

    a may have any real, integer or bool dtype (float64, float32, float16,
    int64 ... int8, uint64 ... uint8, bool) or be a list of Python numbers;
    the result has a's shape and dtype, as numpy.sort gives them, and every
    value comes back bit for bit. The sort is stable. Unlike numpy.sort, a NaN
    keeps its place and the stretches between NaNs are sorted each by itself.
    Descending order is the ascending result reversed (so equal keys, and the
    NaNs, come out in reverse input order).
    workers: the most threads this call may use, as scipy.fft counts them
    (None: the count of the set_workers block in force, else the process
    setting; -1: every core the process may use; 0 raises ValueError); from
    2^18 elements along the axis the sort then runs on the shared worker pool,
    giving the same bits as on one thread.
    The copies and the sort run with the GIL released.
    """
    limited = workers_scope(workers)
    values = np.asarray(a)
    flatten = axis is None
    axis = 0 if flatten else normalize_axis_index(operator.index(axis), values.ndim)
    with limited:
        return _orvalisx._sorted_copy(values, axis, flatten, bool(descending))
