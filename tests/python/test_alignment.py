"""Arrays whose elements are not aligned (as numpy arrays unpickled from a byte stream may be): the in-place
members refuse them, the functions read an aligned copy."""
import numpy as np
import pytest

import orvalisx as ox


def unaligned(values):
    raw = np.zeros(values.nbytes + 1, np.uint8)[1:].view(values.dtype)
    raw[...] = values
    assert not raw.flags.aligned
    return raw


@pytest.mark.parametrize("call, name", [
    (lambda control, a: control.FFT(a, 4), "Data"),
    (lambda control, a: control.CFFT(np.zeros(8), a, 8), "Dataimaginary"),
])
def test_in_place_members_refuse_unaligned_arrays(call, name):
    control = ox.FFTX()
    control.InitNew()
    data = unaligned(np.arange(8.0))
    with pytest.raises(ValueError, match=f"{name} must be aligned to its float64 elements"):
        call(control, data)
    np.testing.assert_array_equal(data, np.arange(8.0))


def test_sorters_refuse_unaligned_integers_too():
    sorter = ox.SortX()
    sorter.InitNew()
    with pytest.raises(ValueError, match="must be aligned to its int32 elements"):
        sorter.VectorSort_Long(unaligned(np.arange(5, dtype=np.int32)[::-1].copy()), 5)


def test_functions_read_unaligned_input_as_its_aligned_copy():
    rng = np.random.default_rng(8)
    x = np.linspace(0, 1, 50)
    y = 1 + 2 * x + 0.01 * rng.standard_normal(50)
    expected = ox.fit(x, y, degree=1)
    result = ox.fit(unaligned(x), unaligned(y), degree=1, sigma=unaligned(np.ones(50)))
    np.testing.assert_array_equal(result.coefficients, expected.coefficients)
    np.testing.assert_array_equal(ox.IIR(cutoff=2.0, rate=100.0)(unaligned(y))[0], ox.IIR(cutoff=2.0, rate=100.0)(y)[0])
    np.testing.assert_array_equal(ox.sort(unaligned(y)), ox.sort(y))
