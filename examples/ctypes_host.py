#!/usr/bin/env python3
"""A Python host: uses liborvalisx through ctypes on numpy arrays.

Usage: ctypes_host.py [path to liborvalisx.so]
Exits 77 (skipped) when numpy is not installed.
"""
import ctypes
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is not installed: skipped")
    sys.exit(77)

lib = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else "liborvalisx.so")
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


def doubles(array):
    """A pointer to the first element of a contiguous float64 array."""
    assert array.dtype == np.float64 and array.flags.c_contiguous
    return array.ctypes.data_as(c_double_p)


def sort_vector():
    create = declare("ox_sortx_create", ctypes.c_void_p, ctypes.POINTER(handle))
    vector_sort = declare("ox_sortx_VectorSort_Double", handle, c_double_p, ctypes.c_int32, c_int16_p)
    lib.ox_sortx_destroy.argtypes = [handle]
    lib.ox_sortx_destroy.restype = None

    sorter = handle()
    check(create(None, ctypes.byref(sorter)), "ox_sortx_create")
    values = np.random.default_rng(7).normal(size=1000)
    expected = np.sort(values, kind="stable")
    result = ctypes.c_int16()
    check(vector_sort(sorter, doubles(values), values.size, ctypes.byref(result)), "VectorSort_Double")
    lib.ox_sortx_destroy(sorter)
    assert result.value == 1
    assert np.array_equal(values, expected), "VectorSort_Double differs from numpy.sort"
    print(f"VectorSort_Double of {values.size} values: same as numpy.sort")


def main():
    sort_vector()
    return 0


if __name__ == "__main__":
    sys.exit(main())
