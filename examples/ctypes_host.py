#!/usr/bin/python3
"""A Python host: uses liborvalisx through ctypes on numpy arrays, checked against numpy.

Usage: ctypes_host.py [path to liborvalisx.so]
Without a path it finds the library itself: installed, in the prefix's lib directories (this file lies in
PREFIX/share/orvalisx/examples); in a source tree, in build/lib; else by the loader's search.
Exits 77 (skipped) when numpy is not installed.
"""
import contextlib
import ctypes
import glob
import os
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is not installed: skipped")
    sys.exit(77)


def library_path(argument):
    """A path to the library made absolute, so that liborvalisx knows its own
    directory and finds libkestrum beside it (it never looks in the current
    directory); a bare name is left to the loader's search."""
    return os.path.abspath(argument) if os.sep in argument else argument


LIBRARY = "liborvalisx.so.1"  # the SONAME of the C interface this host was written against


def find_library():
    """liborvalisx where this file's place says it is, else the loader's name for it."""
    here = os.path.dirname(os.path.abspath(__file__))
    prefix = os.path.dirname(os.path.dirname(os.path.dirname(here)))  # PREFIX/share/orvalisx/examples
    candidates = [os.path.join(prefix, "lib", LIBRARY)]
    candidates += sorted(glob.glob(os.path.join(prefix, "lib", "*", LIBRARY)))
    candidates.append(os.path.join(os.path.dirname(here), "build", "lib", LIBRARY))  # a source tree
    return next((path for path in candidates if os.path.exists(path)), LIBRARY)


try:
    lib = ctypes.CDLL(library_path(sys.argv[1]) if len(sys.argv) > 1 else find_library())
except OSError as failure:
    sys.exit(f"ctypes_host.py: cannot load liborvalisx ({failure}). Install OrvalisX (cmake --install), or give "
             f"the library's path: ctypes_host.py PREFIX/lib/{LIBRARY}")
lib.ox_last_error_description.restype = ctypes.c_char_p

c_double_p = ctypes.POINTER(ctypes.c_double)
c_int16_p = ctypes.POINTER(ctypes.c_int16)
c_int32_p = ctypes.POINTER(ctypes.c_int32)
handle = ctypes.c_void_p


def declare(name, *argtypes):
    function = getattr(lib, name)
    function.argtypes = argtypes
    function.restype = ctypes.c_int32
    return function


def check(error, what):
    if error != 0:
        description = lib.ox_last_error_description().decode()
        raise RuntimeError(f"{what}: error {error}: {description}")


@contextlib.contextmanager
def instance(component):
    """A new instance of a component ("sortx", ...) through ox_<component>_create, destroyed on leaving."""
    create = declare(f"ox_{component}_create", ctypes.c_void_p, ctypes.POINTER(handle))
    destroy = getattr(lib, f"ox_{component}_destroy")
    destroy.argtypes = [handle]
    destroy.restype = None
    created = handle()
    check(create(None, ctypes.byref(created)), f"ox_{component}_create")
    try:
        yield created
    finally:
        destroy(created)


def doubles(array):
    """A pointer to the first element of a contiguous float64 array."""
    assert array.dtype == np.float64 and array.flags.c_contiguous
    return array.ctypes.data_as(c_double_p)


def sort_vector():
    vector_sort = declare("ox_sortx_VectorSort_Double", handle, c_double_p, ctypes.c_int32, c_int16_p)
    values = np.random.default_rng(7).normal(size=1000)
    expected = np.sort(values, kind="stable")
    result = ctypes.c_int16()
    with instance("sortx") as sorter:
        check(vector_sort(sorter, doubles(values), values.size, ctypes.byref(result)), "VectorSort_Double")
    assert result.value == 1
    assert np.array_equal(values, expected), "VectorSort_Double differs from numpy.sort"
    print(f"VectorSort_Double of {values.size} values: same as numpy.sort")


def transform():
    fft = declare("ox_fftx_FFT", handle, c_double_p, ctypes.c_int32, c_int32_p)
    rng = np.random.default_rng(11)
    with instance("fftx") as transformer:
        for n in (1, 7, 64, 1000):
            signal = rng.normal(size=n) + 1j * rng.normal(size=n)
            # A complex128 array is the interleaved layout FFT works on.
            data = np.ascontiguousarray(signal).view(np.float64).copy()
            status = ctypes.c_int32(-1)
            check(fft(transformer, doubles(data), n, ctypes.byref(status)), "FFT")
            assert status.value == 0, status.value
            spectrum = data.view(np.complex128)
            expected = np.fft.fft(signal)
            error = np.max(np.abs(spectrum - expected)) / max(1.0, np.max(np.abs(expected)))
            assert error < 1e-12, f"FFT of {n} points differs from numpy.fft.fft by {error}"
            print(f"FFT of {n} points: relative difference from numpy.fft.fft {error:.2e}")


def polynomial_fit():
    fit_data = declare("ox_leastsqx_FitData", handle, ctypes.c_int32, ctypes.c_int32, c_double_p, c_double_p,
                       c_double_p, ctypes.c_void_p, ctypes.c_void_p, c_double_p, c_double_p, c_double_p,
                       c_int32_p)
    rng = np.random.default_rng(5)
    x = np.linspace(-2.0, 3.0, 40)
    y = 1.5 - 0.5 * x + 0.75 * x**2 - 0.125 * x**3 + rng.normal(scale=0.05, size=x.size)
    sig = np.ones_like(x)
    degree = 3
    co = np.zeros(degree + 1)
    stddev = np.zeros(degree + 1)
    chi_square = ctypes.c_double()
    status = ctypes.c_int32(-1)
    with instance("leastsqx") as fitter:
        check(fit_data(fitter, x.size, degree + 1, doubles(x), doubles(y), doubles(sig), None, None, doubles(co),
                       doubles(stddev), ctypes.byref(chi_square), ctypes.byref(status)), "FitData")
    assert status.value == 0, status.value
    # numpy.polyfit lists the highest power first; FitData the constant first.
    expected = np.polyfit(x, y, degree)[::-1]
    assert np.allclose(co, expected, rtol=1e-10, atol=1e-12), (co, expected)
    residual = y - np.polyval(expected[::-1], x)
    assert np.isclose(chi_square.value, np.sum(residual**2), rtol=1e-9)
    print(f"FitData of a cubic to {x.size} points: same as numpy.polyfit, chi-square {chi_square.value:.4g}")


def main():
    sort_vector()
    transform()
    polynomial_fit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
