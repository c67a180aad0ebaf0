"""orvalisx.kalman_step: one Kalman predict-and-update step on KalmanFtX, returning new arrays."""
from __future__ import annotations

import numpy as np
import numpy.typing as npt

from . import _orvalisx
from ._arguments import require
from ._arrays import real_array
from ._controls import RowMajorTables, thread_control


def _matrix(name, values, rows, cols):
    array = np.atleast_2d(real_array(name, values, copy=True))
    if array.shape != (rows, cols):
        raise ValueError(f"{name} must have shape ({rows}, {cols}), not {array.shape}")
    return array


def kalman_step(x: npt.ArrayLike, P: npt.ArrayLike, z: npt.ArrayLike, Phi: npt.ArrayLike,
                H: npt.ArrayLike, Q: npt.ArrayLike, R: npt.ArrayLike) -> tuple[np.ndarray, np.ndarray]:
    """One step of a linear Kalman filter.

    Predicts x' = Phi x and P' = Phi P Phi^T + Q, then corrects both with the
    measurement z: K = P' H^T (H P' H^T + R)^-1, x = x' + K (z - H x'),
    P = (I - K H) P'. x has n states, z m measurements (m <= 20); P, Phi and Q
    are n x n, H is m x n, R is m x m. Returns the new (x, P) as new arrays; a
    singular H P' H^T + R raises orvalisx.Error 11.
    """
    state = real_array("x", x, copy=True)
    if state.ndim != 1:
        raise ValueError(f"x must be one-dimensional, not of shape {state.shape}")
    measurement = real_array("z", z)
    if measurement.ndim != 1:
        raise ValueError(f"z must be one-dimensional, not of shape {measurement.shape}")
    n, m = state.size, measurement.size
    require("kalman_measurements", "z", m)
    covariance = _matrix("P", P, n, n)
    transition = _matrix("Phi", Phi, n, n)
    measure = _matrix("H", H, m, n)
    process = _matrix("Q", Q, n, n)
    noise = _matrix("R", R, m, m)
    with RowMajorTables(thread_control(_orvalisx.KalmanFtX)) as kalman:
        kalman.Kalman(measurement, noise, state, covariance, measure, process, transition, n, m)
    return state, covariance
