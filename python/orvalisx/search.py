"""orvalisx.root and orvalisx.extremum: searches of a Python function f(x) on RootX."""
from __future__ import annotations

from typing import Callable

from . import _orvalisx


def root(f: Callable[[float], float], a: float, b: float, xacc: float = 1e-12) -> tuple[float, float, int]:
    """A root of f between a and b (f(a) and f(b) of opposite signs), to xacc in x.

    Returns (x, f(x), status): status 0 found, -2 the evaluation limit, -5 f
    returned NaN, -6 f changes sign without a zero there (a pole or a jump);
    orvalisx.status_description("rootfind", status) gives each one's words.
    Like scipy.optimize.brentq it raises ValueError when f(a) and f(b) have
    the same sign, and for ends that are not finite or an xacc that is not 0
    or more and finite. An exception f raises propagates unchanged.
    """
    return _orvalisx._root(f, a, b, xacc)


def extremum(f: Callable[[float], float], a: float, b: float,
             xacc: float = 1e-10) -> tuple[float, float, int]:
    """A minimum or maximum of f strictly between a and b, to xacc in x.

    Returns (x, f(x), status): status 1 a minimum, 2 a maximum, -1 none inside
    (x is then the end where f is smaller), -2 and -5 as for root
    (orvalisx.status_description("minmaxfind", status) gives the words). Ends and
    xacc are checked as for root (ValueError).
    """
    return _orvalisx._extremum(f, a, b, xacc)
