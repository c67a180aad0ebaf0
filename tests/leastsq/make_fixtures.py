#!/usr/bin/env python3
"""Writes fit_fixtures.inc: weighted least-squares fits whose coefficients,
standard deviations (sigma taken as absolute) and chi-square are computed
in 50-digit arithmetic with mpmath, from data drawn with numpy. Run from
this directory:
    /usr/bin/python3 make_fixtures.py > fit_fixtures.inc
"""
import mpmath as mp
import numpy as np

mp.mp.dps = 50


def polynomial(b, x):
    return sum(bk * x**k for k, bk in enumerate(b))


def polynomial_gradient(b, x):
    return [x**k for k in range(len(b))]


def decay(b, x):
    return b[0] * mp.exp(-b[1] * x) + b[2]


def decay_gradient(b, x):
    e = mp.exp(-b[1] * x)
    return [e, -b[0] * x * e, mp.mpf(1)]


def peak(b, x):
    u = (x - b[2]) / b[1]
    return b[0] / b[1] * mp.exp(-u * u / 2)


def peak_gradient(b, x):
    u = (x - b[2]) / b[1]
    f = b[0] / b[1] * mp.exp(-u * u / 2)
    return [f / b[0], f * (u * u - 1) / b[1], f * u / b[1]]


def double_sqrt(x):
    """The square root as the host model computes it: rounded to a double."""
    return mp.mpf(float(np.sqrt(float(x))))


def root_line(b, x):
    return b[0] + b[1] * double_sqrt(x) + b[2] * x


def root_line_gradient(b, x):
    return [mp.mpf(1), double_sqrt(x), x]


MODELS = {"polynomial": (polynomial, polynomial_gradient), "decay": (decay, decay_gradient),
          "peak": (peak, peak_gradient), "root_line": (root_line, root_line_gradient)}


def fit(model, x, y, sig, b):
    """Gauss-Newton in 50 digits from b (near the solution); returns b, the
    standard deviations and chi-square."""
    f, grad = MODELS[model]
    x = [mp.mpf(float(v)) for v in x]
    y = [mp.mpf(float(v)) for v in y]
    w = [1 / mp.mpf(float(s)) for s in sig]
    b = [mp.mpf(float(v)) for v in b]
    for _ in range(60):
        J = mp.matrix([[g * wi for g in grad(b, xi)] for xi, wi in zip(x, w)])
        r = mp.matrix([(yi - f(b, xi)) * wi for xi, yi, wi in zip(x, y, w)])
        step = mp.lu_solve(J.T * J, J.T * r)
        b = [bk + sk for bk, sk in zip(b, step)]
        if max(abs(s) for s in step) < mp.mpf(10) ** -40 * max(abs(v) for v in b):
            break
    J = mp.matrix([[g * wi for g in grad(b, xi)] for xi, wi in zip(x, w)])
    cov = mp.inverse(J.T * J)
    chi = sum(((yi - f(b, xi)) * wi) ** 2 for xi, yi, wi in zip(x, y, w))
    return b, [mp.sqrt(cov[k, k]) for k in range(len(b))], chi


def case(name, model, x, y, sig, start, rough):
    b, sd, chi = fit(model, x, y, sig, rough)
    return dict(name=name, model=model, x=x, y=y, sig=sig, start=start, b=b, sd=sd, chi=chi)


def literal(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def main():
    rng = np.random.default_rng(20261224)
    cases = []
    # A cubic over [0, 40]: columns of very different sizes, so that the
    # pivoted factorisation reorders them.
    x = np.sort(rng.uniform(0.0, 40.0, 60))
    sig = rng.uniform(0.5, 3.0, x.size)
    y = 3.0 - 0.7 * x + 0.05 * x**2 - 2e-3 * x**3 + sig * rng.standard_normal(x.size)
    cases.append(case("cubic_over_0_40", "polynomial", x, y, sig, [0.0] * 4, np.polyfit(x, y, 3)[::-1]))
    # Degree 6 over [1, 3]: ill-conditioned, solved in wide precision.
    x = np.linspace(1.0, 3.0, 41)
    sig = rng.uniform(0.01, 0.02, x.size)
    y = np.cos(x) * 5.0 + sig * rng.standard_normal(x.size)
    cases.append(case("degree_6_over_1_3", "polynomial", x, y, sig, [0.0] * 7, np.polyfit(x, y, 6)[::-1]))
    # An exponential decay and an offset: Levenberg-Marquardt.
    x = np.linspace(0.0, 12.0, 50)
    sig = rng.uniform(0.05, 0.2, x.size)
    y = 40.0 * np.exp(-0.45 * x) + 2.5 + sig * rng.standard_normal(x.size)
    cases.append(case("decay_and_offset", "decay", x, y, sig, [30.0, 0.3, 1.0], [40.0, 0.45, 2.5]))
    # A narrow peak far from the origin: its position is large against its
    # width, so difference steps relative to the position would straddle it.
    x = np.linspace(430.0, 470.0, 41)
    sig = np.full(x.size, 0.002)
    y = 1.5 / 4.0 * np.exp(-0.5 * ((x - 451.5) / 4.0) ** 2) + sig * rng.standard_normal(x.size)
    cases.append(case("narrow_peak_far_out", "peak", x, y, sig, [1.0, 5.0, 450.0], [1.5, 4.0, 451.5]))

    # Cubics whose terms grow with the range while the constant stays 1:
    # the double solve's bound fails for the small coefficients, so the
    # solution is refined. Over [0, 1000] the terms reach 5e8 against a
    # constant of 1, which takes residuals beyond long double to resolve.
    for high in (10.0, 1000.0):
        x = np.sort(rng.uniform(0.0, high, 200))
        sig = rng.uniform(0.01, 0.02, x.size)
        y = 1.0 + 2.0 * x - 3.0 * x**2 + 0.5 * x**3 + sig * rng.standard_normal(x.size)
        cases.append(case(f"cubic_over_0_{high:g}", "polynomial", x, y, sig, [0.0] * 4, np.polyfit(x, y, 3)[::-1]))

    # A host model linear in its coefficients but not a polynomial,
    # b1 + b2 sqrt(x) + b3 x over [0, 10^4]: its terms reach 3e4 against a
    # constant of 1, so this solution too is refined. The model's basis
    # values are doubles, and sigmas that are powers of two weight them
    # exactly, so the fit solved here is the one the library is given.
    x = np.sort(rng.uniform(0.0, 1e4, 200))
    sig = rng.choice([2.0**-7, 2.0**-6], x.size)
    y = 1.0 + 2.0 * np.sqrt(x) + 3.0 * x + sig * rng.standard_normal(x.size)
    cases.append(case("root_line_over_0_1e4", "root_line", x, y, sig, [1.0] * 3, [1.0, 2.0, 3.0]))

    # A quartic over [0, 1] with little noise: the coefficients' bound holds
    # but the deviations' does not, so only the deviations are refined.
    x = np.linspace(0.0, 1.0, 50)
    sig = np.full(x.size, 1e-6)
    y = 1.0 + x + x**2 + x**3 + x**4 + sig * rng.standard_normal(x.size)
    cases.append(case("quartic_over_0_1", "polynomial", x, y, sig, [0.0] * 5, [1.0] * 5))

    print("// Generated by make_fixtures.py: weighted fits, solved in 50-digit arithmetic.")
    print("inline const FitFixture kFitFixtures[] = {")
    for c in cases:
        print(f'    {{"{c["name"]}", FixtureModel::{c["model"]},')
        for key in ("x", "y", "sig", "start", "b", "sd"):
            print(f"     {literal(c[key])},")
        print(f"     {float(c['chi'])!r}}},")
    print("};")


if __name__ == "__main__":
    main()
