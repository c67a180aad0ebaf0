"""orvalisx.scipy_fft: a scipy.fft backend that serves scipy.fft's transforms with orvalisx's.

    with scipy.fft.set_backend(orvalisx.scipy_fft):
        X = scipy.fft.fft(x)            # computed by orvalisx.fft

It serves fft, ifft, rfft, irfft, hfft, ihfft and their 2-D and N-d forms,
with scipy.fft's arguments. For every other function (dct, fht, ...) and for
input the transforms do not compute in (long double, object arrays), it
returns NotImplemented, so that the next backend (scipy's own, unless the
backend was set with only=True) serves the call. Argument errors are raised as
the functions raise them.
"""
from . import transforms, transforms_nd

__ua_domain__ = "numpy.scipy.fft"

_SERVED = {name: getattr(module, name) for module in (transforms, transforms_nd) for name in module.__all__
           if "freq" not in name}


def __ua_function__(method, args, kwargs):
    """Calls orvalisx's function of the name of the scipy.fft function method, or returns NotImplemented."""
    function = _SERVED.get(method.__name__)
    if function is None:
        return NotImplemented
    try:
        return function(*args, **kwargs)
    except transforms.UnservedDtype:
        return NotImplemented
