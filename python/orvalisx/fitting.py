"""orvalisx.fit: least-squares fits of a polynomial or a Python model on LeastSqX."""
import inspect
from typing import Callable, Optional
from dataclasses import dataclass

import numpy as np
import numpy.typing as npt

from . import _orvalisx
from ._arrays import real_array
from ._controls import thread_control

_MAX_COEFFICIENTS = 100
_LONG_MAX = 2**31 - 1


@dataclass(frozen=True)
class FitResult:
    """The outcome of orvalisx.fit.

    coefficients: the fitted parameters (a polynomial's from the constant term
    up, the reverse of numpy.polyfit's order); stddev: their standard
    deviations; chi_square: the weighted sum of squared residuals; status: 0
    when the fit converged, a negative library status otherwise (-1: a
    run-time error ended it, and coefficients are the starting values);
    iterations: the library's iterations (orvalisx.last_fit_iterations: 1 for
    a polynomial, the Levenberg-Marquardt steps tried for a model; -1 when
    the library does not report them).
    """

    coefficients: np.ndarray
    stddev: np.ndarray
    chi_square: float
    status: int
    iterations: int = -1


def _vector(name, values, n=None):
    array = real_array(name, values)
    if array.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, not of shape {array.shape}")
    if n is not None and array.size != n:
        raise ValueError(f"{name} has {array.size} elements, x has {n}")
    return array


def _parameter_count(model):
    parameters = list(inspect.signature(model).parameters.values())
    if any(p.kind in (p.VAR_POSITIONAL, p.VAR_KEYWORD) for p in parameters):
        raise ValueError("start is needed for a model with *args or **kwargs")
    return len(parameters) - 1


def fit(x: npt.ArrayLike, y: npt.ArrayLike, degree: Optional[int] = None,
        model: Optional[Callable[..., float]] = None, start: Optional[npt.ArrayLike] = None,
        sigma: Optional[npt.ArrayLike] = None) -> FitResult:
    """Least-squares fit of a polynomial of the given degree, or of model, to (x, y).

    model: a callable f(x, *params) evaluated at one abscissa at a time
    (Levenberg-Marquardt); a polynomial is fitted by pivoted QR. start: the
    starting parameters (a model's default: ones; a polynomial's: zeros).
    sigma: the standard deviations of y (default 1; values not above 0 count
    as 1). Returns a FitResult.
    """
    if (degree is None) == (model is None):
        raise ValueError("give exactly one of degree and model")
    xs = _vector("x", x)
    n = xs.size
    if n > _LONG_MAX:
        raise ValueError(f"x has {n} points; at most {_LONG_MAX} can be fitted")
    ys = _vector("y", y, n)
    sig = np.ones(n) if sigma is None else _vector("sigma", sigma, n)
    if model is None:
        if not isinstance(degree, (int, np.integer)) or not 0 <= degree < _MAX_COEFFICIENTS:
            raise ValueError(f"degree must be an int from 0 to {_MAX_COEFFICIENTS - 1}, not {degree!r}")
        count = int(degree) + 1
        co = np.zeros(count) if start is None else _vector("start", start, count).copy()
    else:
        if not callable(model):
            raise TypeError("model must be callable as model(x, *params)")
        if start is None:
            co = np.ones(_parameter_count(model))
        else:
            co = _vector("start", start).copy()
        count = co.size
        if not 0 < count <= _MAX_COEFFICIENTS:
            raise ValueError(f"a model needs 1 to {_MAX_COEFFICIENTS} parameters, not {count}")
    fit_control = thread_control(_orvalisx.LeastSqX)
    host = None if model is None else _orvalisx.ModelHost(fit_control, model, count)
    stddev = np.zeros(count)
    status, chi_square = fit_control.FitData(n, count, xs, ys, sig, host, co, stddev)
    return FitResult(co, stddev, chi_square, status, _orvalisx.last_fit_iterations())
