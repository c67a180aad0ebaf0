"""orvalisx.scipy_fft as scipy.fft's backend: what it serves, what it leaves to scipy, what it raises."""
import numpy as np
import pytest
import scipy.fft
from scipy._lib import uarray

import orvalisx as ox

RNG = np.random.default_rng(5)
SERVED = ["fft", "ifft", "rfft", "irfft", "hfft", "ihfft", "fftn", "ifftn", "rfftn", "irfftn", "hfftn", "ihfftn",
          "fft2", "ifft2", "rfft2", "irfft2", "hfft2", "ihfft2"]


@pytest.mark.parametrize("name", SERVED)
def test_every_transform_is_served_by_orvalisx_s_own(name):
    x = RNG.standard_normal((6, 10)).astype(np.float32)
    with scipy.fft.set_backend(ox.scipy_fft, only=True):  # only: nothing may fall through to scipy
        served = getattr(scipy.fft, name)(x, norm="ortho", workers=1)
    assert served.dtype == getattr(ox, name)(x, norm="ortho").dtype
    np.testing.assert_array_equal(served, getattr(ox, name)(x, norm="ortho"))
    np.testing.assert_allclose(served, getattr(scipy.fft, name)(x, norm="ortho"), rtol=0, atol=1e-5)


def test_the_readme_s_block_serves_fft():
    x = RNG.standard_normal(64)
    with scipy.fft.set_backend(ox.scipy_fft):
        X = scipy.fft.fft(x)
    assert X.tobytes() == ox.fft(x).tobytes()


@pytest.mark.parametrize("call", [
    lambda: scipy.fft.dct(np.ones(8)),                       # a function orvalisx does not implement
    lambda: scipy.fft.fft(np.ones(8, np.longdouble)),        # a dtype orvalisx does not compute in
    lambda: scipy.fft.rfftn(np.ones((2, 4), np.longdouble)),
])
def test_what_orvalisx_does_not_serve_falls_to_scipy_or_is_refused_with_only(call):
    expected = call()
    with scipy.fft.set_backend(ox.scipy_fft):
        np.testing.assert_array_equal(call(), expected)
        assert call().dtype == expected.dtype
    with scipy.fft.set_backend(ox.scipy_fft, only=True):
        with pytest.raises(uarray.BackendNotImplementedError):
            call()


def test_unknown_functions_are_not_implemented():
    def fht():
        pass

    assert ox.scipy_fft.__ua_function__(fht, (np.ones(4),), {}) is NotImplemented
    assert ox.scipy_fft.__ua_domain__ == "numpy.scipy.fft"


@pytest.mark.parametrize("call, error", [
    (lambda: scipy.fft.fft([1, 2, 3], 0), ValueError),
    (lambda: scipy.fft.rfft(np.ones(4) + 1j), TypeError),
    (lambda: scipy.fft.ifft(np.ones(4), norm="unitary"), ValueError),
    (lambda: scipy.fft.fftn(np.ones((2, 2)), axes=(0, 0)), ValueError),
])
def test_argument_errors_come_from_orvalisx_as_scipy_raises_them(call, error):
    with pytest.raises(error):
        call()  # scipy's own
    with scipy.fft.set_backend(ox.scipy_fft, only=True), pytest.raises(error):
        call()
