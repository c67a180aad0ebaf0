#!/usr/bin/env python3
"""Writes published_roots.inc: the two published batteries of bracketing root
problems with their roots computed in 60-digit arithmetic (mpmath).

- Alefeld, Potra and Shi, "Algorithm 748: enclosing zeros of continuous
  functions", ACM TOMS 21 (1995), table I: 15 families, 154 cases.
- Chandrupatla, "A new hybrid quadratic/bisection algorithm for finding the
  zero of a nonlinear function without using derivatives", Advances in
  Engineering Software 28 (1997): 9 functions, 5 brackets each, 45 cases.

Each case names the C++ family function of battery.hpp, its two parameters,
the bracket and the root rounded to the nearest double. Run with Debian's
Python from this directory:
    /usr/bin/python3 make_published_roots.py > published_roots.inc
"""
import mpmath
from mpmath import mpf

mpmath.mp.dps = 60


def aps02(x, p, q):
    return -2 * sum(mpf(2 * i - 5) ** 2 / (x - i * i) ** 3 for i in range(1, 21))


def aps13(x, p, q):
    return x / mpmath.exp(1 / (x * x)) if x != 0 else mpf(0)


def aps14(x, p, q):
    return p / 20 * (x / mpf("1.5") + mpmath.sin(x) - 1) if x >= 0 else -p / 20


def aps15(x, p, q):
    if x < 0:
        return mpf("-0.859")
    if x > mpf("2e-3") / (1 + p):
        return mpmath.e - mpf("1.859")
    return mpmath.exp((p + 1) * x / 2 * 1000) - mpf("1.859")


def chandrupatla7(x, p, q):
    return mpf(0) if abs(x) < mpf("3.8e-4") else x * mpmath.exp(-1 / (x * x))


def chandrupatla8(x, p, q):
    xi = mpf("0.61489")
    e = mpmath.exp(-x)
    return -(3062 * (1 - xi) * e) / (xi + (1 - xi) * e) - 1013 + 1628 / x


FAMILIES = {
    "aps01": lambda x, p, q: mpmath.sin(x) - x / 2,
    "aps02": aps02,
    "aps03": lambda x, p, q: p * x * mpmath.exp(q * x),
    "aps04": lambda x, p, q: x ** int(p) - q,
    "aps05": lambda x, p, q: mpmath.sin(x) - mpf("0.5"),
    "aps06": lambda x, p, q: 2 * x * mpmath.exp(-p) - 2 * mpmath.exp(-p * x) + 1,
    "aps07": lambda x, p, q: (1 + (1 - p) ** 2) * x - (1 - p * x) ** 2,
    "aps08": lambda x, p, q: x * x - (1 - x) ** int(p),
    "aps09": lambda x, p, q: (1 + (1 - p) ** 4) * x - (1 - p * x) ** 4,
    "aps10": lambda x, p, q: mpmath.exp(-p * x) * (x - 1) + x ** int(p),
    "aps11": lambda x, p, q: (p * x - 1) / ((p - 1) * x),
    "aps12": lambda x, p, q: mpmath.root(x, int(p)) - mpmath.root(p, int(p)),
    "aps13": aps13,
    "aps14": aps14,
    "aps15": aps15,
    "chandrupatla1": lambda x, p, q: x ** 3 - 2 * x - 5,
    "chandrupatla2": lambda x, p, q: 1 - 1 / (x * x),
    "chandrupatla3": lambda x, p, q: (x - 3) ** 3,
    "chandrupatla4": lambda x, p, q: 6 * (x - 2) ** 5,
    "chandrupatla5": lambda x, p, q: x ** 9,
    "chandrupatla6": lambda x, p, q: x ** 19,
    "chandrupatla7": chandrupatla7,
    "chandrupatla8": chandrupatla8,
    "chandrupatla9": lambda x, p, q: mpmath.exp(x) - 2 - mpf("0.01") / x ** 2 + mpf("2e-6") / x ** 3,
}


def aps_cases():
    """(family, p, q, a, b) in the order of the paper's table."""
    yield "aps01", 0, 0, mpmath.pi / 2, mpmath.pi
    for n in range(1, 11):
        yield "aps02", 0, 0, n * n + 1e-9, (n + 1) ** 2 - 1e-9
    for a, b in ((-40, -1), (-100, -2), (-200, -3)):
        yield "aps03", a, b, -9, 31
    for a, lo, hi, degrees in ((0.2, 0, 5, range(4, 13, 2)), (1, 0, 5, range(4, 13, 2)),
                               (1, -0.95, 4.05, range(8, 15, 2))):
        for n in degrees:
            yield "aps04", n, a, lo, hi
    yield "aps05", 0, 0, 0, 1.5
    for n in list(range(1, 6)) + list(range(20, 101, 20)):
        yield "aps06", n, 0, 0, 1
    for n in (5, 10, 20):
        yield "aps07", n, 0, 0, 1
    for n in (2, 5, 10, 15, 20):
        yield "aps08", n, 0, 0, 1
    for n in (1, 2, 4, 5, 8, 15, 20):
        yield "aps09", n, 0, 0, 1
    for n in (1, 5, 10, 15, 20):
        yield "aps10", n, 0, 0, 1
    for n in (2, 5, 15, 20):
        yield "aps11", n, 0, 0.01, 1
    for n in list(range(2, 7)) + list(range(7, 34, 2)):
        yield "aps12", n, 0, 1, 100
    yield "aps13", 0, 0, -1, 4
    for n in range(1, 41):
        yield "aps14", n, 0, -1e4, mpmath.pi / 2
    for n in list(range(20, 41)) + list(range(100, 1001, 100)):
        yield "aps15", n, 0, -1e4, 1e-4


def chandrupatla_cases():
    brackets = {
        1: ((2, 3), (1, 10), (1, 100), (-1e4, 1e4), (-1e10, 1e10)),
        2: ((0.5, 1.51), (1e-4, 1e4), (1e-6, 1e6), (1e-10, 1e10), (1e-12, 1e12)),
        3: ((0, 5), (-10, 10), (-1e4, 1e4), (-1e6, 1e6), (-1e10, 1e10)),
        4: ((0, 5), (-10, 10), (-1e4, 1e4), (-1e6, 1e6), (-1e10, 1e10)),
        5: ((-1, 4), (-2, 5), (-1, 10), (-5, 50), (-10, 100)),
        6: ((-1, 4), (-2, 5), (-1, 10), (-5, 50), (-10, 100)),
        7: ((-1, 4), (-2, 5), (-1, 10), (-5, 50), (-10, 100)),
        8: ((2e-4, 2), (2e-4, 3), (2e-4, 9), (2e-4, 27), (2e-4, 81)),
        9: ((2e-4, 1), (2e-4, 3), (2e-4, 9), (2e-4, 27), (2e-4, 81)),
    }
    for k, pairs in brackets.items():
        for a, b in pairs:
            yield f"chandrupatla{k}", 0, 0, a, b


def root_of(f, a, b):
    """The sign change of f in [a, b] by bisection in 60 digits; an exact zero
    at 0 (the root of several cases) is returned as 0."""
    lo, hi = mpf(a), mpf(b)
    flo = f(lo)
    if lo <= 0 <= hi and f(mpf(0)) == 0:
        return mpf(0)
    for _ in range(400):
        mid = (lo + hi) / 2
        fmid = f(mid)
        if fmid == 0:
            return mid
        if (fmid < 0) == (flo < 0):
            lo, flo = mid, fmid
        else:
            hi = mid
        if hi - lo <= mpf(10) ** -50 * max(1, abs(lo)):
            break
    return (lo + hi) / 2


def as_double(v):
    return repr(float(v))


def main():
    print("// Generated by make_published_roots.py; do not edit.")
    print("// Published bracketing root problems: id, family, parameters p and q,")
    print("// bracket [a, b] and the root, the nearest double to its 60-digit value.")
    for battery, cases in (("aps", aps_cases()), ("chandrupatla", chandrupatla_cases())):
        counts = {}
        for family, p, q, a, b in cases:
            a, b = float(a), float(b)  # the bracket as the search sees it
            f = FAMILIES[family]
            fa, fb = f(mpf(a), mpf(p), mpf(q)), f(mpf(b), mpf(p), mpf(q))
            assert fa * fb < 0, (family, p, q, a, b)
            root = root_of(lambda x: f(x, mpf(p), mpf(q)), a, b)
            number = counts.get(family, 0)
            counts[family] = number + 1
            ident = f"{battery}.{family[len(battery):]}.{number:02d}" if battery == "aps" else \
                f"{battery}.{family[len(battery):]}.{number + 1}"
            print(f'    {{"{ident}", {family}, {as_double(p)}, {as_double(q)}, '
                  f'{as_double(a)}, {as_double(b)}, {as_double(root)}}},')


if __name__ == "__main__":
    main()
