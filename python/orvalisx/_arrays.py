"""Argument arrays of the Pythonic layer: new float64 arrays, never a silently dropped imaginary part."""
import numpy as np


def real_array(name, values, copy=False):
    """values as an aligned C-contiguous float64 array (a copy if asked); a TypeError for complex values."""
    if np.iscomplexobj(values):
        raise TypeError(f"{name} must be real, not complex")
    array = np.array(values, dtype=np.float64, order="C", copy=copy)
    return array if array.flags.aligned else array.copy()  # the members read whole doubles
