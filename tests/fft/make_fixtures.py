#!/usr/bin/env python3
"""Writes fixtures/numpy_fft.txt: numpy's FFT of a few inputs, the reference for FFTX.

Run from anywhere with Debian's python3 and python3-numpy: python3 tests/fft/make_fixtures.py

Format, one record per line, numbers in shortest round-trip form:
  full <n>                      a case with every value stored; then
    input <2n values>           point i: real part, imaginary part
    forward <2n values>         numpy.fft.fft(x)
    inverse <2n values>         n * numpy.fft.ifft(x) (unscaled inverse)
  welch <n>                     as full, the forward transform of the input times
    input / forward             the Welch weights 1 - ((i - h) / h)**2, h = (n - 1) / 2
  formula <n>                   a long case whose input the test computes itself:
                                re_j = ((j*7919 + 13) % 1009) / 1009 - 0.5
                                im_j = ((j*104729 + 7) % 1013) / 1013 - 0.5
    bins <k> <k indices>        the bins stored below
    forward <2k values>         forward transform at those bins
    inverse <2k values>         unscaled inverse at those bins
    checksum <4 values>         sum over all bins of w_k * forward_k, real and
                                imaginary, for w_k = 1 + (37k mod 11) and
                                w_k = 1 + (53k mod 7)
"""
import math
import os

import numpy as np

FULL_LENGTHS = [1, 2, 3, 5, 8, 12]
WELCH_LENGTHS = [5, 12]
FORMULA_LENGTHS = [1000, 1024, 65521]
BINS_PER_CASE = 64


def text(values):
    return " ".join(repr(float(v)) for v in values)


def interleaved(z):
    out = np.empty(2 * len(z))
    out[0::2] = z.real
    out[1::2] = z.imag
    return out


def formula_input(n):
    j = np.arange(n, dtype=np.int64)
    re = ((j * 7919 + 13) % 1009) / 1009 - 0.5
    im = ((j * 104729 + 7) % 1013) / 1013 - 0.5
    return re + 1j * im


def welch_weights(n):
    h = (n - 1) * 0.5
    f = (np.arange(n) - h) / h
    return 1 - f**2


def checksum(z, weights):
    return [math.fsum(z.real * weights), math.fsum(z.imag * weights)]


def main():
    rng = np.random.default_rng(20240521)
    lines = ["# numpy " + np.__version__ + " FFT reference, written by make_fixtures.py"]
    for n in FULL_LENGTHS:
        x = rng.standard_normal(n) + 1j * rng.standard_normal(n)
        lines += [f"full {n}", "input " + text(interleaved(x)),
                  "forward " + text(interleaved(np.fft.fft(x))),
                  "inverse " + text(interleaved(n * np.fft.ifft(x)))]
    for n in WELCH_LENGTHS:
        x = rng.standard_normal(n) + 1j * rng.standard_normal(n)
        lines += [f"welch {n}", "input " + text(interleaved(x)),
                  "forward " + text(interleaved(np.fft.fft(x * welch_weights(n))))]
    for n in FORMULA_LENGTHS:
        x = formula_input(n)
        forward = np.fft.fft(x)
        inverse = n * np.fft.ifft(x)
        ends = [0, 1, 2, n // 2, n - 2, n - 1]
        others = rng.choice(np.arange(3, n - 2), BINS_PER_CASE - len(ends), replace=False)
        bins = sorted(set(ends) | set(int(k) for k in others))
        k = np.arange(n)
        lines += [f"formula {n}", f"bins {len(bins)} " + " ".join(map(str, bins)),
                  "forward " + text(interleaved(forward[bins])),
                  "inverse " + text(interleaved(inverse[bins])),
                  "checksum " + text(checksum(forward, 1 + (37 * k) % 11) +
                                     checksum(forward, 1 + (53 * k) % 7))]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "numpy_fft.txt")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
