"""fft, ifft, rfft, irfft, hfft and ihfft against scipy.fft: N-d arrays, n=, axis=, norm=, dtypes, refusals."""
import numpy as np
import pytest
import scipy.fft

import orvalisx as ox
from orvalisx import _orvalisx

RNG = np.random.default_rng(25)
FUNCTIONS = ["fft", "ifft", "rfft", "irfft", "hfft", "ihfft"]
REAL_ONLY = {"rfft", "ihfft"}
DTYPES = [np.float64, np.float32, np.complex128, np.complex64, np.float16, np.int64, np.int8, np.uint16, np.bool_]
SINGLE = {np.dtype(np.float32), np.dtype(np.complex64)}
# (shape, axis, n, norm): lanes along the last, first and a middle axis, cut, padded, odd, even and tiny n.
CASES = [((30,), -1, None, None), ((30,), 0, 17, "ortho"), ((30,), -1, 64, "forward"), ((31,), -1, None, "backward"),
         ((6, 7, 5), 0, None, None), ((6, 7, 5), 1, 4, "ortho"), ((6, 7, 5), 2, 9, "forward"),
         ((4, 9), -1, 1, None), ((4, 9), -2, 2, "forward"), ((3, 0, 4), 2, None, None), ((2, 5), 0, 3, "ortho")]


def sample(shape, dtype):
    values = RNG.standard_normal(shape) * 4
    if np.dtype(dtype).kind == "c":
        values = values + 1j * RNG.standard_normal(shape)
    return values.astype(dtype)


def assert_as_scipy(ours, theirs, what):
    assert ours.dtype == theirs.dtype and ours.shape == theirs.shape, (what, ours.dtype, ours.shape, theirs.shape)
    scale = max(1.0, float(np.max(np.abs(theirs), initial=0)))
    tolerance = 4e-7 if ours.dtype in SINGLE else 4e-15
    error = float(np.max(np.abs(ours.astype(np.complex128) - theirs), initial=0)) / scale
    assert error <= tolerance * np.log2(ours.size + 2), (what, error)


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("name", FUNCTIONS)
def test_results_dtypes_and_shapes_are_scipy_fft_s(name, dtype):
    ours, theirs = getattr(ox, name), getattr(scipy.fft, name)
    if name in REAL_ONLY and np.dtype(dtype).kind == "c":
        pytest.skip("a transform of real input")
    for shape, axis, n, norm in CASES:
        x = sample(shape, dtype)
        before = x.copy()
        if name in ("irfft", "hfft") and n is None and x.shape[axis] < 2:
            continue
        assert_as_scipy(ours(x, n, axis, norm), theirs(x, n, axis, norm), (shape, axis, n, norm))
        assert_as_scipy(ours(x, n=n, axis=axis, norm=norm, overwrite_x=True, workers=2),
                        theirs(x, n=n, axis=axis, norm=norm), (shape, axis, n, norm, "keywords"))
        np.testing.assert_array_equal(x, before)


@pytest.mark.parametrize("n", [4096, 6000, 2 * 65521, 2**17 + 2])
@pytest.mark.parametrize("name", FUNCTIONS)
def test_long_transforms_of_real_samples_and_half_spectra_match_scipy(name, n):
    # Even lengths of real samples and half spectra run as transforms of n / 2 points.
    x = sample((2, n), np.float64 if name in REAL_ONLY or name == "fft" else np.complex128)
    for norm in (None, "forward"):
        assert_as_scipy(getattr(ox, name)(x, norm=norm), getattr(scipy.fft, name)(x, norm=norm), (n, norm))
        assert_as_scipy(getattr(ox, name)(x[:, :n // 2], n=n, norm=norm),
                        getattr(scipy.fft, name)(x[:, :n // 2], n=n, norm=norm), (n, norm, "padded"))
    columns = np.ascontiguousarray(x.T)  # lanes along axis 0: strided, staged in batches up to some n
    assert_as_scipy(getattr(ox, name)(columns, axis=0), getattr(scipy.fft, name)(columns, axis=0), (n, "axis 0"))


@pytest.mark.parametrize("name", FUNCTIONS)
@pytest.mark.parametrize("layout", ["fortran", "reversed", "strided", "swapped", "unaligned", "list"])
def test_any_layout_of_the_input_gives_the_result_of_a_contiguous_copy(name, layout):
    x = sample((8, 7, 6), np.float64 if name in REAL_ONLY else np.complex128)
    if layout == "fortran":
        y = np.asfortranarray(x)
    elif layout == "reversed":
        y = x[::-1, :, ::-1]
    elif layout == "strided":
        y = np.repeat(x, 2, axis=1)[:, ::2]
    elif layout == "swapped":
        y = x.astype(x.dtype.newbyteorder(">"))
    elif layout == "unaligned":
        raw = np.zeros(x.nbytes + 1, np.uint8)[1:].view(x.dtype).reshape(x.shape)
        raw[...] = x
        y = raw
        assert not y.flags.aligned
    else:
        y = x.tolist()
    for axis in range(3):
        np.testing.assert_array_equal(getattr(ox, name)(y, axis=axis),
                                      getattr(ox, name)(np.ascontiguousarray(np.asarray(y)), axis=axis))
        assert_as_scipy(getattr(ox, name)(y, axis=axis), getattr(scipy.fft, name)(np.asarray(y), axis=axis),
                        (layout, axis))


@pytest.mark.parametrize("dtype", [np.float32, np.complex64])
def test_single_precision_is_computed_in_double_and_rounded(dtype):
    x = sample((3, 4096), dtype)
    exact = scipy.fft.fft(x.astype(np.complex128))
    ours = ox.fft(x)
    assert ours.dtype == np.complex64
    # Rounding a double result: within one single-precision step of each value, as scipy's own float32 is not.
    np.testing.assert_allclose(ours, exact, rtol=0, atol=np.max(np.abs(exact)) * 2**-23)
    assert np.max(np.abs(ours - exact)) <= np.max(np.abs(scipy.fft.fft(x) - exact))


def cut_or_padded(x, n, axis):
    """x with n points along axis, as a transform of n points sees it."""
    lanes = np.moveaxis(x, axis, -1)[..., :n]
    lanes = np.pad(lanes, [(0, 0)] * (x.ndim - 1) + [(0, n - lanes.shape[-1])])
    return np.moveaxis(lanes, -1, axis)


@pytest.mark.parametrize("name", ["fft", "rfft"])
def test_welch_weights_each_lane_before_its_transform(name):
    x = sample((5, 40), np.float64)
    for axis, n in ((-1, None), (0, None), (-1, 64), (0, 3)):
        points = n or x.shape[axis]
        h = (points - 1) / 2
        weights = 1 - ((np.arange(points) - h) / h) ** 2
        windowed = np.moveaxis(np.moveaxis(cut_or_padded(x, points, axis), axis, -1) * weights, -1, axis)
        expected = getattr(scipy.fft, name)(windowed, axis=axis)
        assert_as_scipy(getattr(ox, name)(x, n=n, axis=axis, welch=True), expected, (axis, n))
        assert_as_scipy(getattr(ox, name)(x, n=n, axis=axis), getattr(scipy.fft, name)(x, n=n, axis=axis), "off")
    with pytest.raises(ox.Error) as one_point:
        ox.fft([1.0], welch=True)  # h = 0: 0/0 in the window
    assert one_point.value.number == 6


@pytest.mark.parametrize("call, error, words", [
    (lambda: ox.fft([1, 2, 3], 0), ValueError, "Invalid number of FFT data points (0): n must be at least 1"),
    (lambda: ox.irfft([1, 2], n=-4), ValueError, "Invalid number of FFT data points (-4): n must be at least 1"),
    (lambda: ox.fft(np.ones(4), n=2**30), ValueError, "n must be between 1 and 1073741823, not 1073741824"),
    (lambda: ox.fft(np.ones(4), n=2.0), TypeError, "integer"),
    (lambda: ox.fft(np.ones((2, 0))), ValueError, "Invalid number of FFT data points (0): x has 0 along axis 1; give n"),
    (lambda: ox.irfft(np.ones(1)), ValueError, "Invalid number of FFT data points (0): x has 1 along axis 0; give n"),
    (lambda: ox.hfft(np.ones((3, 1))), ValueError, "(0): x has 1 along axis 1"),
    (lambda: ox.fft(np.ones((2, 3)), axis=2), np.AxisError, "axis 2 is out of bounds for array of dimension 2"),
    (lambda: ox.ifft(np.ones((2, 3)), axis=-3), np.AxisError, "axis -3 is out of bounds"),
    (lambda: ox.fft(np.float64(3.0)), np.AxisError, "out of bounds for array of dimension 0"),
    (lambda: ox.fft(np.ones(4), axis=0.0), TypeError, "integer"),
    (lambda: ox.fft(np.ones(4), norm="unitary"), ValueError, "norm must be None, \"backward\", \"ortho\" or "
                                                             "\"forward\", not 'unitary'"),
    (lambda: ox.rfft(np.ones(4), norm=["ortho"]), ValueError, "not ['ortho']"),
    (lambda: ox.rfft(np.ones(4) + 0j), TypeError, "x must be real, not complex"),
    (lambda: ox.ihfft(np.ones(4, np.complex64)), TypeError, "x must be real, not complex"),
    (lambda: ox.fft(np.ones(4, np.longdouble)), TypeError, "not float128"),
    (lambda: ox.ifft(np.array(["a", "b"])), TypeError, "not <U1"),
    (lambda: ox.fft(np.ones(4), plan=object()), NotImplementedError, "plan must be None"),
    (lambda: ox.fft(np.ones(4), workers=0), ValueError, "workers must not be 0"),
    (lambda: _orvalisx.transform_axis(ox.FFTX(), np.ones(4), 0, True, 4, 1, 1.0), ValueError, "axis is out of range"),
    (lambda: _orvalisx.transform_axis(ox.FFTX(), np.ones(4), 0, True, 4, -1, 1.0), ValueError, "axis is out of range"),
    (lambda: _orvalisx.transform_axis(ox.FFTX(), np.ones(4), 0, True, 0, 0, 1.0), ValueError, "not 0"),
    (lambda: _orvalisx.transform_axis(ox.FFTX(), np.ones(4, np.float16), 0, True, 4, 0, 1.0), TypeError,
     "x must have a numeric dtype of native byte order, not float16"),
])
def test_bad_arguments_are_refused_naming_them(call, error, words):
    with pytest.raises(error) as refused:
        call()
    assert words in str(refused.value)


ND_FUNCTIONS = ["fftn", "ifftn", "rfftn", "irfftn", "hfftn", "ihfftn"]
# (s, axes): every axis, a subset in any order, negative axes, shapes that cut and pad, -1 entries.
ND_CASES = [(None, None), ((4, 9), None), (None, (0, 2)), (None, (2, 0)), ((3, -1), (-1, 0)), ((8,), (1,)),
            (None, (1, -1, 0)), ((5, 6, 2), None), (None, 1)]


@pytest.mark.parametrize("dtype", [np.float64, np.float32, np.complex128])
@pytest.mark.parametrize("name", ND_FUNCTIONS)
def test_n_d_transforms_are_scipy_fft_s(name, dtype):
    if name.replace("n", "") in REAL_ONLY and np.dtype(dtype).kind == "c":
        pytest.skip("a transform of real input")
    x = sample((6, 5, 4), dtype)
    for s, axes in ND_CASES:
        for norm in (None, "ortho", "forward"):
            expected = getattr(scipy.fft, name)(x, s, axes, norm)
            assert_as_scipy(getattr(ox, name)(x, s, axes, norm), expected, (s, axes, norm))
    two_d = name[:-1] + "2"
    assert_as_scipy(getattr(ox, two_d)(x), getattr(scipy.fft, two_d)(x), two_d)
    assert_as_scipy(getattr(ox, two_d)(x, (3, 7), (0, 2), "ortho", workers=2),
                    getattr(scipy.fft, two_d)(x, (3, 7), (0, 2), "ortho"), two_d)


@pytest.mark.parametrize("call, error, words", [
    (lambda: ox.fftn(np.ones((2, 3)), axes=(0, -2)), ValueError, "axes must be distinct, not [0, 0]"),
    (lambda: ox.fftn(np.ones((2, 3)), axes=(0, 2)), np.AxisError, "axes: axis 2 is out of bounds"),
    (lambda: ox.rfftn(np.ones((2, 3)), s=(2, 3), axes=(0,)), ValueError,
     "s and axes must have the same length, not 2 and 1"),
    (lambda: ox.ifftn(np.ones((2, 3)), s=(2, 3, 4)), ValueError, "s has 3 entries, more than the 2 axes of x"),
    (lambda: ox.fftn(np.ones((2, 3)), s=(2, 0)), ValueError, "Invalid number of FFT data points (0)"),
    (lambda: ox.fftn(np.ones((2, 3)), axes="01"), TypeError, "axes must be an int or a sequence of ints, not '01'"),
    (lambda: ox.fft2(np.ones((2, 3)), s=2.5), TypeError, "s must be an int or a sequence of ints, not 2.5"),
    (lambda: ox.rfftn(np.ones((2, 3)), axes=()), ValueError, "axes must name at least one axis"),
    (lambda: ox.irfft2(np.ones(3)), np.AxisError, "axis -2 is out of bounds"),
    (lambda: ox.rfft2(np.ones((2, 3)) + 1j), TypeError, "x must be real, not complex"),
    (lambda: ox.fftn(np.ones(3), plan="a plan"), NotImplementedError, "plan must be None"),
    (lambda: ox.fftn(np.ones(3), axes=(), workers=0), ValueError, "workers must not be 0"),
    (lambda: ox.ihfftn(np.ones(3, np.longdouble)), TypeError, "not float128"),
])
def test_bad_n_d_arguments_are_refused_naming_them(call, error, words):
    with pytest.raises(error) as refused:
        call()
    assert words in str(refused.value)


@pytest.mark.parametrize("dtype", DTYPES)
def test_n_d_transforms_of_no_axis_give_x_as_complex_of_a_transform_s_dtype(dtype):
    x = sample((2, 3), dtype)
    for name in ("fftn", "ifftn"):
        result = getattr(ox, name)(x, axes=())
        assert result.dtype == ox.fft(x).dtype and result is not x
        np.testing.assert_array_equal(result, x)


def test_the_sample_frequencies_are_scipy_fft_s():
    np.testing.assert_array_equal(ox.fftfreq(9, 0.5), scipy.fft.fftfreq(9, 0.5))
    np.testing.assert_array_equal(ox.rfftfreq(10, 0.1), scipy.fft.rfftfreq(10, 0.1))


def test_each_transform_undoes_its_inverse():
    x = sample((3, 50), np.float64)
    for n in (50, 51, 20):
        padded = cut_or_padded(x, n, -1)
        for norm in (None, "ortho", "forward"):
            np.testing.assert_allclose(ox.ifft(ox.fft(x, n, norm=norm), norm=norm), padded, atol=1e-13)
            np.testing.assert_allclose(ox.irfft(ox.rfft(x, n, norm=norm), n, norm=norm), padded, atol=1e-13)
            np.testing.assert_allclose(ox.hfft(ox.ihfft(x, n, norm=norm), n, norm=norm), padded, atol=1e-13)
