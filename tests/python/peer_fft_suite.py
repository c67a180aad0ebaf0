"""A pytest plugin that runs a peer's FFT tests on orvalisx and counts the calls orvalisx served.

-p peer_fft_suite with PEER_FFT_SUITE=scipy: orvalisx.scipy_fft is scipy.fft's global backend, with
scipy's own registered for what it leaves; PEER_FFT_SUITE=numpy: numpy.fft's functions are orvalisx's.
At the end the counts per function are written as JSON to the file PEER_FFT_COUNTS names.
"""
import collections
import json
import os

import numpy as np

import orvalisx

SERVED = collections.Counter()
NUMPY_NAMES = ["fft", "ifft", "rfft", "irfft", "hfft", "ihfft", "fftn", "ifftn", "rfftn", "irfftn", "fft2", "ifft2",
               "rfft2", "irfft2"]


class CountingBackend:
    """orvalisx.scipy_fft, counting the calls it serves."""

    __ua_domain__ = orvalisx.scipy_fft.__ua_domain__

    @staticmethod
    def __ua_function__(method, args, kwargs):
        result = orvalisx.scipy_fft.__ua_function__(method, args, kwargs)
        if result is not NotImplemented:
            SERVED[method.__name__] += 1
        return result


def counted(name):
    function = getattr(orvalisx, name)

    def serve(*args, **kwargs):
        SERVED[name] += 1
        return function(*args, **kwargs)

    serve.__name__ = name
    return serve


def pytest_configure(config):
    if os.environ["PEER_FFT_SUITE"] == "scipy":
        import scipy.fft

        scipy.fft.set_global_backend(CountingBackend)
        scipy.fft.register_backend("scipy")
    else:
        for name in NUMPY_NAMES:
            serve = counted(name)
            setattr(np.fft, name, serve)
            setattr(np.fft._pocketfft, name, serve)  # numpy's N-d functions call its 1-D ones from there


def pytest_unconfigure(config):
    with open(os.environ["PEER_FFT_COUNTS"], "w") as counts:
        json.dump(SERVED, counts)
