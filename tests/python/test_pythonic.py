"""The Pythonic layer against numpy and scipy: fft, sort, fit, root, extremum, splines, filters, Kalman."""
import pickle
import threading

import numpy as np
import pytest
import scipy.interpolate
import scipy.optimize
import scipy.signal

import orvalisx as ox

RNG = np.random.default_rng(19)


# --- transforms -------------------------------------------------------------------------------

@pytest.mark.parametrize("n", [1, 2, 3, 8, 17, 1000, 2**16, 65521])
def test_fft_and_ifft_match_numpy(n):
    x = RNG.standard_normal(n) + 1j * RNG.standard_normal(n)
    scale = np.sqrt(n) * np.log2(n + 1)
    np.testing.assert_allclose(ox.fft(x), np.fft.fft(x), rtol=0, atol=1e-14 * scale * 4)
    np.testing.assert_allclose(ox.ifft(x), np.fft.ifft(x), rtol=0, atol=1e-14 * scale / n * 4)


def test_fft_of_real_input_and_lists_leaves_the_input_alone():
    x = RNG.standard_normal(64)
    before = x.copy()
    result = ox.fft(x)
    assert result.dtype == np.complex128 and result.shape == (64,)
    np.testing.assert_array_equal(x, before)
    np.testing.assert_allclose(ox.fft(list(x)), np.fft.fft(x), atol=1e-12)
    with pytest.raises(ValueError, match="Invalid number of FFT data points"):
        ox.fft([])  # as scipy.fft.fft and numpy.fft.fft


def test_welch_window_is_applied_before_the_transform():
    n = 100
    x = RNG.standard_normal(n)
    h = (n - 1) / 2
    weights = 1 - ((np.arange(n) - h) / h) ** 2
    np.testing.assert_allclose(ox.fft(x, welch=True), np.fft.fft(x * weights), atol=1e-12)
    np.testing.assert_allclose(ox.fft(x), np.fft.fft(x), atol=1e-12)  # off again for the next call


# --- sort -------------------------------------------------------------------------------------

@pytest.mark.parametrize("dtype", [np.float64, np.float32, np.int32, np.int16])
@pytest.mark.parametrize("n", [0, 1, 7, 1000, 100_000])
def test_sort_matches_numpy_on_each_dtype(dtype, n):
    if np.issubdtype(dtype, np.integer):
        a = RNG.integers(np.iinfo(dtype).min, np.iinfo(dtype).max, n, dtype=dtype, endpoint=True)
    else:
        a = RNG.standard_normal(n).astype(dtype)
    result = ox.sort(a)
    assert result.dtype == dtype and result is not a
    np.testing.assert_array_equal(result, np.sort(a, kind="stable"))
    np.testing.assert_array_equal(ox.sort(a, descending=True), np.sort(a)[::-1])


def test_sort_keeps_nans_in_place_and_is_stable_by_sign_of_zero():
    np.testing.assert_array_equal(ox.sort(np.array([3.0, np.nan, 2.0, 1.0])), [3.0, np.nan, 1.0, 2.0])
    np.testing.assert_array_equal(ox.sort(np.array([3.0, np.nan, 2.0, 1.0]), descending=True),
                                  [2.0, 1.0, np.nan, 3.0])
    zeros = ox.sort(np.array([0.0, -0.0, 0.0]))
    assert list(np.signbit(zeros)) == [False, True, False]
    assert list(np.signbit(ox.sort(np.array([0.0, -0.0, 0.0]), descending=True))) == [False, True, False]


def test_sort_refuses_dtypes_it_cannot_order():
    with pytest.raises(TypeError, match="not complex128"):
        ox.sort(np.array([3, 1, 2], dtype=np.complex128))


# --- fit --------------------------------------------------------------------------------------

@pytest.mark.parametrize("degree", [0, 1, 3, 6])
@pytest.mark.parametrize("absolute_sigma,cov", [(False, True), (True, "unscaled")])
def test_polynomial_fit_matches_numpy_polyfit(degree, absolute_sigma, cov):
    x = np.linspace(-2, 3, 200)
    y = np.polyval(RNG.standard_normal(degree + 1), x) + 0.01 * RNG.standard_normal(x.size)
    result = ox.fit(x, y, degree=degree, absolute_sigma=absolute_sigma)
    reference, covariance = np.polyfit(x, y, degree, cov=cov)  # cov=True scales as the faces do by default
    assert result.status == 0 and result.stddev_scaled == (not absolute_sigma)
    np.testing.assert_allclose(result.coefficients[::-1], reference, rtol=1e-9, atol=1e-11)
    np.testing.assert_allclose(result.stddev[::-1], np.sqrt(np.diag(covariance)), rtol=1e-8)
    np.testing.assert_allclose(result.covariance[::-1, ::-1], covariance, rtol=1e-7,
                               atol=1e-9 * np.abs(covariance).max())
    assert result.chi_square == pytest.approx(np.sum((np.polyval(reference, x) - y) ** 2), rel=1e-9)
    coefficients, stddev, chi_square = result  # unpacks as polyfit's and curve_fit's results do
    assert coefficients is result.coefficients and stddev is result.stddev and chi_square == result.chi_square


def test_a_failed_fit_keeps_the_librarys_zero_deviations_unscaled():
    result = ox.fit(np.ones(5), np.arange(5.0), degree=1)  # one abscissa: dependent columns
    assert result.status == -4 and not result.stddev_scaled
    np.testing.assert_array_equal(result.stddev, [0.0, 0.0])
    assert np.isnan(result.covariance).all()


def test_fit_results_pickle_with_their_covariance_whatever_the_model():
    x = np.linspace(0, 4, 40)
    y = 5.0 * np.exp(-0.7 * x) + 0.01 * RNG.standard_normal(x.size)
    for result in (ox.fit(x, y, degree=2), ox.fit(x, y, model=lambda t, a, b: a * np.exp(-b * t), start=[4, 1])):
        copy = pickle.loads(pickle.dumps(result))
        np.testing.assert_array_equal(copy.coefficients, result.coefficients)
        np.testing.assert_array_equal(copy.covariance, result.covariance)
        assert (copy.status, copy.chi_square, copy.stddev_scaled) == (result.status, result.chi_square, True)


def test_the_covariance_is_that_of_the_points_fitted_even_if_they_change_afterwards():
    x, sigma = np.linspace(0, 3, 30), np.linspace(0.5, 1.5, 30)
    y = 1 + 2 * x + 0.1 * RNG.standard_normal(30)
    expected = ox.fit(x.copy(), y, degree=1, sigma=sigma.copy()).covariance
    result = ox.fit(x, y, degree=1, sigma=sigma)
    x[:], sigma[:] = x[::-1] * 7, 3.0  # the caller reuses its arrays before reading the covariance
    np.testing.assert_array_equal(result.covariance, expected)


def test_standard_deviations_are_not_scaled_without_degrees_of_freedom():
    x = np.array([0.0, 1.0, 2.0])
    result = ox.fit(x, [1.0, 3.0, 2.0], degree=2)  # three points, three coefficients: an exact fit
    assert result.status == 0 and not result.stddev_scaled
    np.testing.assert_allclose(result.stddev, ox.fit(x, [1.0, 3.0, 2.0], degree=2, absolute_sigma=True).stddev)
    assert np.all(result.stddev > 0)


def test_weighted_fit_matches_curve_fit_with_absolute_sigma():
    x = np.linspace(0, 4, 40)
    sigma = 0.05 + 0.1 * x
    y = 5.0 * np.exp(-0.7 * x) + 1.0 + sigma * RNG.standard_normal(x.size)

    def model(x, a, b, c):
        return a * np.exp(-b * x) + c

    for absolute_sigma in (True, False):
        result = ox.fit(x, y, model=model, start=[4.0, 1.0, 0.0], sigma=sigma, absolute_sigma=absolute_sigma)
        # curve_fit converged fully: at its default tolerances it stops up to ~5e-6 short of the
        # minimum for some noise draws (a higher chi-square than ours).
        params, covariance = scipy.optimize.curve_fit(model, x, y, p0=[4.0, 1.0, 0.0], sigma=sigma,
                                                      absolute_sigma=absolute_sigma,
                                                      ftol=1e-15, xtol=1e-15, gtol=1e-15)
        assert result.status == 0
        np.testing.assert_allclose(result.coefficients, params, rtol=1e-6)
        np.testing.assert_allclose(result.stddev, np.sqrt(np.diag(covariance)), rtol=1e-4)
        np.testing.assert_allclose(result.covariance, covariance, rtol=1e-4, atol=1e-6 * np.abs(covariance).max())
        assert result.chi_square == pytest.approx(np.sum(((model(x, *params) - y) / sigma) ** 2), rel=1e-8)


def test_fit_start_defaults_and_argument_checks():
    x = np.linspace(1, 2, 30)
    result = ox.fit(x, 3.0 * x ** 0.5, model=lambda x, a, p: a * x ** p)  # starts from ones
    np.testing.assert_allclose(result.coefficients, [3.0, 0.5], rtol=1e-9)
    ones = np.ones(30)
    for bad, message in [
        (dict(), "exactly one"),
        (dict(degree=1, model=lambda x, a: a), "exactly one"),
        (dict(degree=-1), "degree -1: must be a whole number from 0 to 99"),
        (dict(degree=100), "degree 100: must be a whole number from 0 to 99"),
        (dict(degree=1, sigma=[1.0]), "sigma has 1 elements, x has 30"),
        (dict(degree=1, start=[1.0]), "start has 1 elements"),
        (dict(model=lambda x, *p: x), "start is needed"),
        # The library's face rules, in the words the program uses too.
        (dict(degree=1, sigma=np.r_[1.0, 0.0, ones[2:]]), r"sigma\[1\] 0: must be above 0 and finite"),
        (dict(degree=1, sigma=np.r_[ones[:29], -2.5]), r"sigma\[29\] -2.5: must be above 0 and finite"),
        (dict(degree=1, sigma=np.r_[np.nan, ones[1:]]), r"sigma\[0\] nan: must be above 0 and finite"),
        (dict(degree=1, sigma=np.r_[np.inf, ones[1:]]), r"sigma\[0\] inf: must be above 0 and finite"),
        (dict(degree=1, start=[0.0, np.nan]), r"start\[1\] nan: must be finite"),
        (dict(model=lambda x, a: a, start=[np.inf]), r"start\[0\] inf: must be finite"),
        (dict(model=lambda x, *p: x, start=np.ones(101)), "start holds 101 parameters: must hold 1 to 100"),
        (dict(model=lambda x: x), "model holds 0 parameters: must hold 1 to 100"),
    ]:
        with pytest.raises(ValueError, match=message):
            ox.fit(x, x, **bad)
    with pytest.raises(TypeError, match="degree must be an int, not float"):
        ox.fit(x, x, degree=1.0)
    with pytest.raises(ValueError, match="y has 2 elements"):
        ox.fit(x, [1.0, 2.0], degree=1)
    with pytest.raises(TypeError, match="y must be real"):
        ox.fit(x, x + 1j, degree=1)  # never drops an imaginary part


def test_fit_reports_the_librarys_iterations():
    x = np.linspace(0, 4, 40)
    y = 5.0 * np.exp(-0.7 * x) + 0.01 * np.cos(7.0 * x)
    assert ox.fit(x, y, degree=2).iterations == 1 and ox.last_fit_iterations() == 1
    calls = 0

    def model(x, a, b):
        nonlocal calls
        calls += 1
        return a * np.exp(-b * x)

    result = ox.fit(x, y, model=model, start=[1.0, 0.1])
    assert result.status == 0 and result.iterations == ox.last_fit_iterations()
    # The start and each Levenberg-Marquardt step evaluate the model at every point.
    assert 1 <= result.iterations and (result.iterations + 1) * x.size <= calls
    # Data the library refuses: no step.
    assert ox.fit(x, np.where(x > 2, np.nan, y), degree=1).iterations == 0
    # The count belongs to the thread: one that has not fitted does not know it.
    seen = []
    worker = threading.Thread(target=lambda: seen.append(ox.last_fit_iterations()))
    worker.start()
    worker.join()
    assert seen == [-1]


def read_strd(path):
    """(x, y, certified estimates) of a one-predictor StRD file."""
    lines = path.read_text().splitlines()
    first, last = (int(v) for v in next(l for l in lines if "Data " in l and "lines" in l).split("lines")[1]
                   .strip(" )").split(" to "))
    data = np.array([[float(v) for v in l.split()] for l in lines[first - 1:last]])
    estimates = [float(l.split()[1]) for l in lines if l.strip().startswith("B") and len(l.split()) >= 3
                 and l.split()[0][1:].isdigit()]
    return data[:, 1], data[:, 0], np.array(estimates)


@pytest.mark.parametrize("name,degree", [
    ("Norris", 1), ("Pontius", 2), ("Filip", 10), ("Wampler1", 5), ("Wampler2", 5), ("Wampler3", 5),
    ("Wampler4", 5), ("Wampler5", 5),
])
def test_polynomial_fit_reaches_the_certified_strd_values(strd_dir, name, degree):
    x, y, certified = read_strd(strd_dir / "linear" / f"{name}.dat")
    result = ox.fit(x, y, degree=degree)
    assert result.status == 0
    error = np.abs(result.coefficients - certified) / np.where(certified == 0, 1.0, np.abs(certified))
    correct = -np.log10(np.maximum(error, 1e-16))
    assert correct.min() >= 13, f"{name}: {correct.min():.1f} correct digits"


# --- root, extremum, interpolation --------------------------------------------------------------

@pytest.mark.parametrize("f,a,b", [
    (lambda x: x * x - 2, 0.0, 2.0),
    (np.cos, 0.0, 3.0),
    (lambda x: np.exp(x) - 10, -5.0, 5.0),
    (lambda x: x ** 3 - 2 * x - 5, 2.0, 3.0),
])
def test_root_matches_brentq(f, a, b):
    x, y, status = ox.root(f, a, b)
    assert status == 0
    assert x == pytest.approx(scipy.optimize.brentq(f, a, b, xtol=1e-14), abs=1e-11)
    assert y == f(x)


def test_root_and_extremum_statuses():
    with pytest.raises(ValueError, match="f\\(a\\) and f\\(b\\) must have different signs"):
        ox.root(lambda x: x * x + 1, -1, 1)  # no sign change: as scipy.optimize.brentq
    with pytest.raises(ValueError):
        scipy.optimize.brentq(lambda x: x * x + 1, -1, 1)
    root = ox.RootX()
    root.InitNew()  # the control keeps its status
    assert root.rootfind(-1.0, 1.0, 1e-12, lambda: setattr(root, "yy", root.xx ** 2 + 1))[0] == -1
    assert ox.root(lambda x: float("nan"), -1, 1)[2] == -5
    assert ox.root(lambda x: 1 / (x - 0.3), -1, 1)[2] == -6  # a pole, not a zero
    x, y, status = ox.extremum(lambda x: (x - 1.25) ** 2 + 3, 0, 4)
    assert status == 1 and x == pytest.approx(1.25, abs=1e-8) and y == pytest.approx(3.0)
    x, y, status = ox.extremum(np.sin, 0, 3)
    assert status == 2 and x == pytest.approx(np.pi / 2, abs=1e-8)
    assert ox.extremum(lambda x: x, 0, 1)[2] == -1


def test_spline_interpolate_matches_a_natural_cubic_spline():
    x = np.sort(RNG.uniform(0, 10, 12))
    y = np.sin(x)
    spline = scipy.interpolate.CubicSpline(x, y, bc_type="natural")
    sig = ox.SigProcX()
    sig.InitNew()
    wanted = np.linspace(x[0] - 0.5, x[-1] + 0.5, 57)
    ours = [sig.Spline_interpolate(i == 0, x.size, x, y, w) for i, w in enumerate(wanted)]
    np.testing.assert_allclose(ours, spline(wanted), rtol=1e-11, atol=1e-12)


# --- streaming filters and the Kalman step --------------------------------------------------------

def iir_coefficients(cutoff, rate):
    w = 2 * 3.14152927 * cutoff / rate
    b = np.cos(w) / (np.sin(w) + 1)
    return (1 - b) / 2, b


def test_iir_matches_scipy_lfilter_and_streams_in_pieces():
    x = RNG.standard_normal(500)
    a, b = iir_coefficients(5.0, 100.0)
    expected_low = np.empty_like(x)
    expected_low[0] = x[0]  # the designing sample passes through
    expected_low[1:], _ = scipy.signal.lfilter([a, a], [1, -b], x[1:], zi=[(a + b) * x[0]])
    low, high = ox.IIR(5.0, 100.0)(x)
    np.testing.assert_allclose(low, expected_low, rtol=1e-12, atol=1e-14)
    np.testing.assert_allclose(high[1:], x[1:] - low[1:], atol=1e-15)
    streamed = ox.IIR(5.0, 100.0)
    first = streamed(x[:200])
    single = streamed(float(x[200]))
    rest = streamed(x[201:])
    np.testing.assert_array_equal(np.concatenate([first[0], [single[0]], rest[0]]), low)


def test_fir_constant_input_gives_twice_the_input_once_the_ring_is_full():
    fir = ox.FIR(np.ones(4))
    out = fir(np.full(12, 3.0))
    np.testing.assert_array_equal(out[:7], 0.0)
    np.testing.assert_allclose(out[7:], 6.0)
    assert fir(3.0) == pytest.approx(6.0)
    with pytest.raises(ValueError, match="power of 2"):
        ox.FIR(np.ones(3))


def test_bands_add_up_to_the_input_and_alpha_beta_tracks():
    x = RNG.standard_normal(300).cumsum()
    low, mid, high = ox.Bands(20, 2)(x)
    np.testing.assert_allclose(low + mid + high, x, atol=1e-12)
    assert (low[0], mid[0], high[0]) == (0.0, x[0], 0.0)  # the restart
    first, second = ox.Bands(20, 2), ox.Bands(20, 2)
    second(x[:50])  # takes the thread's band split in between
    np.testing.assert_array_equal(first(x)[0], low)  # the first call of an object restarts it
    pieces = ox.Bands(20, 2)
    streamed = [np.concatenate(parts) for parts in zip(pieces(x[:120]), pieces(x[120:]))]
    np.testing.assert_array_equal(streamed, [low, mid, high])  # later calls continue the split
    tracker = ox.AlphaBeta(0.5, 0.1)
    assert tracker(10.0) == (5.0, 1.0)
    assert tracker(np.array([10.0])) == pytest.approx((np.array([8.0]), np.array([0.9])))


@pytest.mark.parametrize("call,name", [
    (lambda: ox.IIR(1.0, 10.0)(np.ones(3) + 1j), "x"),
    (lambda: ox.FIR(np.ones(2) * 1j), "weights"),
    (lambda: ox.kalman_step([0j], [[1.0]], [1.0], [[1.0]], [[1.0]], [[0.0]], [[1.0]]), "x"),
    (lambda: ox.kalman_step([0.0], [[1.0]], [1.0], [[1.0]], [[1.0]], [[0.0]], [[1j]]), "R"),
])
def test_real_arguments_refuse_complex_values(call, name):
    with pytest.raises(TypeError, match=f"{name} must be real"):
        call()


def test_kalman_step_matches_the_textbook_formulas():
    n, m = 4, 2
    Phi = np.eye(n) + 0.1 * RNG.standard_normal((n, n))
    H = RNG.standard_normal((m, n))
    Q, R = 0.01 * np.eye(n), 0.5 * np.eye(m)
    x, P, z = RNG.standard_normal(n), np.eye(n), RNG.standard_normal(m)
    x_new, P_new = ox.kalman_step(x, P, z, Phi, H, Q, R)
    xp, Pp = Phi @ x, Phi @ P @ Phi.T + Q
    K = Pp @ H.T @ np.linalg.inv(H @ Pp @ H.T + R)
    np.testing.assert_allclose(x_new, xp + K @ (z - H @ xp), rtol=1e-12)
    np.testing.assert_allclose(P_new, (np.eye(n) - K @ H) @ Pp, rtol=1e-12, atol=1e-15)
    assert not ox.tables_row_major()  # the caller's layout switch is restored
    with pytest.raises(ValueError, match=r"H must have shape \(2, 4\)"):
        ox.kalman_step(x, P, z, Phi, H.T, Q, R)
    with pytest.raises(ox.Error) as failure:
        ox.kalman_step(x, P, [1.0], Phi, np.zeros((1, n)), Q, [[0.0]])  # H P H' + R = 0
    assert failure.value.number == 11
