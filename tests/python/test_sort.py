"""orvalisx.sort over numpy's dtypes and axes, against numpy.sort(kind='stable') and a per-stretch oracle for NaNs."""
import threading

import numpy as np
import pytest

import orvalisx as ox

RNG = np.random.default_rng(29)

INTEGERS = [np.int64, np.int32, np.int16, np.int8, np.uint64, np.uint32, np.uint16, np.uint8]
REALS = [np.float64, np.float32, np.float16]
# Around the engine's paths: straight insertion below 24, networks, std::sort,
# vqsort from 512, counting sorts of 8-bit keys from 24 and of 16-bit keys from 2^17.
SIZES = [0, 1, 7, 23, 24, 25, 300, 511, 512, 5000, (1 << 17) - 1, (1 << 17) + 3]


def random_values(dtype, n, distinct=None):
    """n values of dtype over its whole range (or drawn from `distinct` values), no NaN."""
    if dtype == np.bool_:
        values = RNG.integers(0, 2, n).astype(np.bool_)
    elif np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        values = RNG.integers(info.min, info.max, n, dtype=dtype, endpoint=True)
    else:
        values = (RNG.standard_normal(n) * 100).astype(dtype)
        values[RNG.integers(0, max(n, 1), n // 10)] = -0.0 if n % 2 else 0.0  # zeros of both signs
        values[RNG.integers(0, max(n, 1), n // 20)] = 0.0
    if distinct is not None:
        values = random_values(dtype, distinct)[RNG.integers(0, distinct, n)]
    return values


def same(result, expected):
    """Same dtype, shape and bits (so -0.0 and +0.0 are told apart)."""
    return result.dtype == expected.dtype and result.shape == expected.shape and result.tobytes() == expected.tobytes()


@pytest.mark.parametrize("dtype", INTEGERS + REALS + [np.bool_])
@pytest.mark.parametrize("n", SIZES)
def test_every_dtype_sorts_as_numpys_stable_sort(dtype, n):
    for distinct in (None, 3):
        a = random_values(dtype, n, distinct)
        before = a.copy()
        expected = np.sort(a, kind="stable")
        assert same(ox.sort(a), expected), distinct
        assert same(ox.sort(a, descending=True), np.ascontiguousarray(expected[::-1])), distinct
        assert same(a, before)  # a copy; the input is left alone


@pytest.mark.parametrize("dtype", INTEGERS)
def test_integers_keep_every_bit_at_the_ends_of_their_range(dtype):
    info = np.iinfo(dtype)
    a = np.array([info.max, info.min, 0, info.max - 1, info.min + 1, 1] * 50, dtype=dtype)
    assert same(ox.sort(a), np.sort(a, kind="stable"))
    # Neighbours that a trip through float64 would merge.
    if np.dtype(dtype).itemsize == 8:
        big = np.array([2**53 + 1, 2**53, 2**53 + 3, 2**53 + 2] * 10, dtype=dtype)
        assert same(ox.sort(big), np.sort(big, kind="stable"))


def test_lists_of_python_numbers_take_numpys_dtype():
    for values, dtype in [([3, 1, 2], np.int64), ([2**64 - 1, 2**63 + 1, 2**63], np.uint64), ([True, False], np.bool_),
                          ([2.5, -1, 0], np.float64), ([-(2**63), 2**63 - 1, 0], np.int64)]:
        result = ox.sort(values)
        assert same(result, np.sort(np.asarray(values), kind="stable")), values
        assert result.dtype == dtype
    assert same(ox.sort(np.arange(5)[::-1]), np.arange(5))


def stretchwise(a, descending=False):
    """The library's rule: NaNs stay put, each stretch between them stably sorted; descending reverses that."""
    out = a.copy()
    nans = np.flatnonzero(np.isnan(a))
    for begin, end in zip(np.concatenate([[0], nans + 1]), np.concatenate([nans, [a.size]])):
        out[begin:end] = np.sort(a[begin:end], kind="stable")
    return out[::-1].copy() if descending else out


@pytest.mark.parametrize("dtype", REALS)
@pytest.mark.parametrize("n", [5, 30, 3000, 300_000])
def test_nans_keep_their_places_and_their_bits(dtype, n):
    a = random_values(dtype, n)
    bits = a.view(np.dtype(f"u{a.itemsize}"))
    nan_bits = {np.float64: 0x7FF0000000000001, np.float32: 0x7FC00123, np.float16: 0xFE01}[dtype]  # one signalling
    bits[RNG.integers(0, n, max(n // 50, 1))] = nan_bits
    a[RNG.integers(0, n, max(n // 50, 1))] = np.nan
    for descending in (False, True):
        assert same(ox.sort(a, descending=descending), stretchwise(a, descending)), descending
    assert same(ox.sort(np.array([3.0, np.nan, 2.0, 1.0], dtype=dtype)), np.array([3, np.nan, 1, 2], dtype=dtype))


@pytest.mark.parametrize("dtype", [np.float64, np.int64, np.uint8, np.float16, np.bool_])
def test_each_axis_of_an_n_d_array_as_numpy(dtype):
    a = random_values(dtype, 4 * 5 * 6, distinct=7).reshape(4, 5, 6)
    views = {"contiguous": a, "strided": a[::-1, ::2, 1:], "fortran": np.asfortranarray(a),
             "other byte order": a.astype(a.dtype.newbyteorder("S"))}
    for name, view in views.items():
        for axis in (-1, 0, 1, 2, -2, None):
            result = ox.sort(view, axis=axis)
            expected = np.sort(view, axis=axis, kind="stable")
            assert same(result, expected), (name, axis)
            assert result.flags.c_contiguous
            assert same(ox.sort(view, axis=axis, descending=True), np.flip(expected, axis=axis).copy(order="C"))


def test_zero_dimensional_and_empty_arrays_as_numpy():
    assert same(ox.sort(np.float32(2.5), axis=None), np.sort(np.float32(2.5), axis=None))
    with pytest.raises(np.AxisError):
        ox.sort(np.float32(2.5))
    with pytest.raises(np.AxisError):
        ox.sort(np.zeros((2, 3)), axis=2)
    for shape, axis in [((0,), -1), ((3, 0), 0), ((0, 4), 1)]:
        assert same(ox.sort(np.zeros(shape, np.int8), axis=axis), np.zeros(shape, np.int8))


@pytest.mark.parametrize("values", [np.zeros(3, np.complex128), np.array(["b", "a"]), np.array([1, "a"], object),
                                    np.zeros(3, np.longdouble), np.array([1, 2], "datetime64[s]"), [3, 2**64]])
def test_other_dtypes_are_refused(values):
    with pytest.raises(TypeError, match="a must have a real, integer or bool dtype"):
        ox.sort(values)


def test_two_threads_sorting_at_once_each_get_their_own_result():
    # The copies and the sort run without the GIL: both threads are inside at once.
    arrays = [RNG.standard_normal(2_000_000), RNG.integers(-(2**62), 2**62, 2_000_000)]
    expected = [np.sort(a, kind="stable") for a in arrays]
    start = threading.Barrier(2)
    results = [None, None]

    def run(k):
        start.wait()
        results[k] = [ox.sort(arrays[k]) for _ in range(3)]

    threads = [threading.Thread(target=run, args=(k,)) for k in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k in range(2):
        assert all(same(r, expected[k]) for r in results[k])
