"""orvalisx.interpolate and orvalisx.Spline: the members' answers at many abscissae, beside scipy."""
import numpy as np
import pytest
import scipy.interpolate

import orvalisx as ox

RNG = np.random.default_rng(28)


def member(name):
    control = ox.SigProcX()
    control.InitNew()
    return getattr(control, name)


@pytest.mark.parametrize("n", [1, 2, 3, 50, 2000])
def test_each_answer_is_the_members_bit_for_bit(n):
    x = np.sort(RNG.uniform(-3, 3, n)) if n > 1 else np.array([0.5])
    y = RNG.standard_normal(n)
    wanted = np.r_[RNG.uniform(-4, 4, 300), x, np.sort(RNG.uniform(-4, 4, 300)), np.nan, np.inf, -np.inf]
    spline, line = member("Spline_interpolate"), member("interpolate")
    expected_spline = [spline(i == 0, n, x, y, w) for i, w in enumerate(wanted)]
    expected_line = [line(n, x, y, w) for w in wanted]
    np.testing.assert_array_equal(ox.Spline(x, y)(wanted), expected_spline)
    np.testing.assert_array_equal(ox.interpolate(x, y, wanted), expected_line)


def test_the_spline_is_scipys_natural_cubic_spline_and_interpolate_reproduces_parabolas():
    x = np.sort(RNG.uniform(0, 10, 40))
    y = np.sin(x)
    wanted = np.linspace(-1, 11, 501)
    np.testing.assert_allclose(ox.Spline(x, y)(wanted),
                               scipy.interpolate.CubicSpline(x, y, bc_type="natural")(wanted), rtol=1e-11, atol=1e-12)
    parabola = 2 * x ** 2 - 3 * x + 1
    np.testing.assert_allclose(ox.interpolate(x, parabola, wanted), 2 * wanted ** 2 - 3 * wanted + 1,
                               rtol=1e-9, atol=1e-9)


def test_numbers_give_floats_and_arrays_keep_their_shape():
    x, y = [0.0, 1.0, 2.0, 3.0], [0.0, 1.0, 8.0, 27.0]
    spline = ox.Spline(x, y)
    assert isinstance(spline(1.5), float) and isinstance(ox.interpolate(x, y, 1.5), float)
    grid = np.linspace(0, 3, 12).reshape(3, 4)
    assert spline(grid).shape == (3, 4) and ox.interpolate(x, y, grid).shape == (3, 4)
    np.testing.assert_array_equal(spline(grid).ravel(), spline(grid.ravel()))
    assert spline([]).shape == (0,)


def test_a_spline_keeps_its_own_copy_of_the_points():
    x, y = np.arange(5.0), np.arange(5.0) ** 2
    spline = ox.Spline(x, y)
    before = spline(np.linspace(0, 4, 9))
    x[:] = 0.0
    y[:] = 1.0
    np.testing.assert_array_equal(spline(np.linspace(0, 4, 9)), before)


@pytest.mark.parametrize("call,error,message", [
    (lambda: ox.Spline([0.0, 2.0, 1.0], [1, 2, 3]), ValueError, r"x\[2\] 1: must be above the abscissa before it \(2\)"),
    (lambda: ox.interpolate([0.0, 1.0, np.nan], [1, 2, 3], 0.5), ValueError, r"x\[2\] nan: must be above"),
    (lambda: ox.Spline([], []), ValueError, "x holds 0 points: must hold 1 to 2147483647"),
    (lambda: ox.Spline([0.0, 1.0], [1.0]), ValueError, "y must hold one value per abscissa: 2"),
    (lambda: ox.interpolate([0.0, 1.0], [1.0, 2.0, 3.0], 0.5), ValueError, "y must hold one value per abscissa: 2"),
    (lambda: ox.Spline(np.zeros((2, 2)), np.zeros(4)), ValueError, "x must be one-dimensional"),
    (lambda: ox.Spline([0.0, 1.0j], [1, 2]), TypeError, "x must be real, not complex"),
    (lambda: ox.interpolate([0.0, 1.0], [1, 2], [0.5j]), TypeError, "xwant must be real, not complex"),
])
def test_points_the_program_would_refuse_are_refused_naming_them(call, error, message):
    with pytest.raises(error, match=message):
        call()
