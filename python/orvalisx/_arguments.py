"""Scalar arguments of the functional layer: converted, named when refused, checked by the library's face rules."""
import math
import operator

import numpy as np

from . import _orvalisx


def real(name, value):
    """value as a float; a TypeError naming the argument for anything that is not a real number.

    An int beyond a float's range is an infinity of its sign, beyond any rule's range, so that the rule refuses it.
    """
    if isinstance(value, (str, bytes)) or np.iscomplexobj(value):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    try:
        return float(value)
    except OverflowError:
        return math.inf if value > 0 else -math.inf
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}") from None


def integer(name, value):
    """value as an int (anything with __index__); a TypeError naming the argument otherwise."""
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None


def require(rule, name, value, bound=0.0):
    """A ValueError in the words of the library's face rule when value breaks it."""
    if isinstance(value, int) and not -2**1023 < value < 2**1023:
        value = math.inf if value > 0 else -math.inf  # beyond any rule's range, and beyond a float
    _orvalisx._require(rule, name, value, bound)


def require_each(rule, name, values):
    """A ValueError naming the first element of the float64 array values (name[i]) that breaks the rule."""
    _orvalisx._require_each(rule, name, values)
