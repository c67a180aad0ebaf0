#!/usr/bin/python3
"""Writes fixtures.json, the numpy and scipy results that cli_cases.py compares the program with.
Run with Debian's Python (numpy, scipy): /usr/bin/python3 tests/cli/make_fixtures.py"""
import json
import os

import numpy as np
from scipy.optimize import curve_fit


def fft_cases():
    # A real signal of odd and of even length, sampled at 50 Hz.
    cases = []
    for n in (7, 8):
        t = np.arange(n) / 50.0
        signal = np.cos(2 * np.pi * 12.5 * t) + 0.25 * np.sin(2 * np.pi * 6.25 * t + 0.3) + 0.1 * np.arange(n)
        full = np.fft.fft(signal)
        half = np.fft.rfft(signal)
        cases.append({
            "signal": signal.tolist(), "rate": 50.0,
            "frequencies": np.fft.fftfreq(n, d=1 / 50.0).tolist(),
            "half_frequencies": np.fft.rfftfreq(n, d=1 / 50.0).tolist(),
            "re": full.real.tolist(), "im": full.imag.tolist(),
            "half_magnitude": np.abs(half).tolist(), "half_phase": np.angle(half).tolist(),
        })
    return cases


def fit_cases():
    # An exponential decay with scatter: with sigmas (scaled and absolute) and without.
    rng = np.random.default_rng(20261224)
    x = np.linspace(0, 6, 15)
    sigma = 0.5 + 0.1 * x
    y = 40 * np.exp(-0.7 * x) + 3 + rng.normal(0, 1, x.size) * sigma

    def model(x, a, b, c):
        return a * np.exp(-b * x) + c

    cases = []
    for with_sigma, absolute in ((False, False), (True, False), (True, True)):
        values, covariance = curve_fit(model, x, y, p0=[30, 1, 0], sigma=sigma if with_sigma else None,
                                       absolute_sigma=absolute, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
        cases.append({
            "x": x.tolist(), "y": y.tolist(), "sigma": sigma.tolist() if with_sigma else None,
            "absolute_sigma": absolute, "model": "a*exp(-b*x) + c", "start": "a=30,b=1,c=0",
            "values": values.tolist(), "stddev": np.sqrt(np.diag(covariance)).tolist(),
        })
    return cases


fixtures = {"fft": fft_cases(), "fit": fit_cases()}
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures.json")
with open(path, "w", encoding="utf-8") as file:
    json.dump(fixtures, file, indent=1)
    file.write("\n")
