"""orvalisx.root and orvalisx.extremum: searches of a Python function f(x) on RootX."""
from typing import Callable

from . import _orvalisx
from ._controls import thread_control


def _search(member, f, a, b, xacc):
    if not callable(f):
        raise TypeError("f must be callable as f(x)")
    root = thread_control(_orvalisx.RootX)

    def host():
        root.yy = float(f(root.xx))

    return getattr(root, member)(float(a), float(b), float(xacc), host)


def root(f: Callable[[float], float], a: float, b: float, xacc: float = 1e-12) -> tuple[float, float, int]:
    """A root of f between a and b (f(a) and f(b) of opposite signs), to xacc in x.

    Returns (x, f(x), status): status 0 found, -1 no sign change, -2 the
    evaluation limit, -3 bad arguments, -5 f returned NaN, -6 f changes sign
    without a zero there (a pole or a jump). An exception f
    raises propagates unchanged.
    """
    status, x, y = _search("rootfind", f, a, b, xacc)
    return x, y, status


def extremum(f: Callable[[float], float], a: float, b: float,
             xacc: float = 1e-10) -> tuple[float, float, int]:
    """A minimum or maximum of f strictly between a and b, to xacc in x.

    Returns (x, f(x), status): status 1 a minimum, 2 a maximum, -1 none inside
    (x is then the end where f is smaller), -2, -3 and -5 as for root.
    """
    status, x, y = _search("minmaxfind", f, a, b, xacc)
    return x, y, status
