"""orvalisx.fit: least-squares fits of a polynomial or a Python model on LeastSqX."""
from __future__ import annotations

import functools
import inspect
from dataclasses import dataclass, field
from typing import Callable, Iterator, Optional

import numpy as np
import numpy.typing as npt

from . import _orvalisx
from ._arguments import integer, require, require_each
from ._arrays import real_array
from ._controls import thread_control


@dataclass(frozen=True)
class FitResult:
    """The outcome of orvalisx.fit.

    coefficients: the fitted parameters (a polynomial's from the constant term
    up, the reverse of numpy.polyfit's order); stddev: their standard
    deviations, scaled by sqrt(chi_square / (n - m)) unless the fit was asked
    for absolute_sigma (stddev_scaled says which); chi_square: the weighted
    sum of squared residuals; status: 0 when the fit converged, a negative
    library status otherwise (-1: a run-time error ended it, and coefficients
    are the starting values; orvalisx.status_description("FitData", status)
    gives each one's words); iterations: the library's iterations
    (orvalisx.last_fit_iterations: 1 for a polynomial, the Levenberg-Marquardt
    steps tried for a model; -1 when the library does not report them).
    covariance (computed when first read): the m x m covariance of the
    coefficients, stddev**2 on its diagonal and the correlations of the
    weighted design (a model's: of its central-difference Jacobian) at the
    solution off it; NaN where the fit gave no standard deviations.

    A result unpacks as ``coefficients, stddev, chi_square = fit(...)``.
    """

    coefficients: np.ndarray
    stddev: np.ndarray
    chi_square: float
    status: int
    iterations: int = -1
    stddev_scaled: bool = False
    # What the covariance is computed from when first read: the abscissas, the
    # sigmas and the model (None for the polynomial), copies kept by the result.
    _points: Optional[tuple] = field(default=None, repr=False, compare=False)

    def __iter__(self) -> Iterator:
        """coefficients, stddev, chi_square: what numpy.polyfit and curve_fit users unpack."""
        return iter((self.coefficients, self.stddev, self.chi_square))

    def __getstate__(self) -> dict:
        """The fields and the covariance, computed now: the model itself need not pickle."""
        return dict(self.__dict__, covariance=self.covariance, _points=None)

    @functools.cached_property
    def covariance(self) -> np.ndarray:
        """The covariance matrix of the coefficients (see the class)."""
        m = self.coefficients.size
        if self._points is None or not _orvalisx._fit_has_result(self.status) or not np.all(self.stddev > 0):
            return np.full((m, m), np.nan)
        x, sigma, model = self._points
        design = np.vander(x, m, increasing=True) if model is None else _jacobian(x, model, self.coefficients)
        # The correlations of the weighted design, from its R factor: cov ~ (R^T R)^-1.
        r = np.linalg.qr(design / sigma[:, None], mode="r")
        inverse = np.linalg.solve(r, np.eye(m))
        unscaled = inverse @ inverse.T
        spread = np.sqrt(np.diag(unscaled))
        return unscaled / np.outer(spread, spread) * np.outer(self.stddev, self.stddev)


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


def _jacobian(x, model, coefficients):
    """The model's derivatives in its coefficients at each abscissa, by central differences."""
    columns = []
    for k, value in enumerate(coefficients):
        step = 1e-6 * max(abs(value), 1e-3)
        up, down = coefficients.copy(), coefficients.copy()
        up[k] += step
        down[k] -= step
        columns.append([(model(t, *up) - model(t, *down)) / (2 * step) for t in x])
    return np.array(columns).T


def fit(x: npt.ArrayLike, y: npt.ArrayLike, degree: Optional[int] = None,
        model: Optional[Callable[..., float]] = None, start: Optional[npt.ArrayLike] = None,
        sigma: Optional[npt.ArrayLike] = None, absolute_sigma: bool = False) -> FitResult:
    """Least-squares fit of a polynomial of the given degree, or of model, to (x, y).

    model: a callable f(x, *params) evaluated at one abscissa at a time
    (Levenberg-Marquardt); a polynomial is fitted by pivoted QR. start: the
    starting parameters (a model's default: ones; a polynomial's: zeros),
    finite. sigma: the standard deviations of y, each above 0 and finite
    (default 1); ValueError names the first that is not. The standard
    deviations of the coefficients are scaled by sqrt(chi-square / (n - m)),
    as curve_fit does by default, unless absolute_sigma is True (or n <= m).
    Returns a FitResult, which also unpacks as (coefficients, stddev, chi_square).
    """
    if (degree is None) == (model is None):
        raise ValueError("give exactly one of degree and model")
    xs = _vector("x", x)
    n = xs.size
    require("fit_points", "x", n)
    ys = _vector("y", y, n)
    sig = np.ones(n) if sigma is None else _vector("sigma", sigma, n)
    if sigma is not None:
        require_each("sigma", "sigma", sig)
    if model is None:
        degree = integer("degree", degree)
        require("fit_degree", "degree", degree)
        count = degree + 1
        co = np.zeros(count) if start is None else _vector("start", start, count).copy()
    else:
        if not callable(model):
            raise TypeError("model must be callable as model(x, *params)")
        co = np.ones(_parameter_count(model)) if start is None else _vector("start", start).copy()
        count = co.size
        require("fit_parameters", "model" if start is None else "start", count)
    require_each("parameter", "start", co)
    fit_control = thread_control(_orvalisx.LeastSqX)
    host = None if model is None else _orvalisx.ModelHost(fit_control, model, count)
    stddev = np.zeros(count)
    status, chi_square = fit_control.FitData(n, count, xs, ys, sig, host, co, stddev)
    fitted = _orvalisx._fit_has_result(status)
    scaled = fitted and _orvalisx._deviations_scaled(n, count, not absolute_sigma)
    if fitted:
        stddev *= _orvalisx._deviation_scale(chi_square, n, count, not absolute_sigma)
    # The caller's arrays may change before the covariance is read: it keeps its own.
    points = (xs.copy() if xs is x else xs, sig.copy() if sig is sigma else sig, model)
    return FitResult(co, stddev, chi_square, status, _orvalisx.last_fit_iterations(), scaled, points)
