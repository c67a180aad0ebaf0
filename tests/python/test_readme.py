"""The README's Python examples of the scipy.fft backend and of orvalisx.dask run as typed and do what they say."""
import re

import numpy as np
import pytest
import scipy.fft

import orvalisx as ox


def readme_block(source_dir, marker):
    """The README's python block that contains marker."""
    blocks = re.findall(r"```python\n(.*?)```", (source_dir / "README.md").read_text(), re.S)
    found = [block for block in blocks if marker in block]
    assert len(found) == 1, (marker, len(found))
    return found[0]


def run(block):
    namespace = {}
    exec(compile(block, "README.md", "exec"), namespace)
    return namespace


def test_the_scipy_backend_example(source_dir):
    try:
        names = run(readme_block(source_dir, "set_backend(orvalisx.scipy_fft)"))
        x = names["x"]
        assert names["X"].tobytes() == ox.rfft(x, axis=-1).tobytes()
        np.testing.assert_array_equal(names["c"], scipy.fft.dct(x))  # scipy's: the global backend falls to it too
        assert scipy.fft.fft(x).tobytes() == ox.fft(x).tobytes()     # the global backend serves
    finally:
        scipy.fft.set_global_backend("scipy")


def test_the_dask_example(source_dir):
    pytest.importorskip("dask.distributed")
    names = run(readme_block(source_dir, "orvalisx.dask.fit_rows"))
    coefficients, status, power, spectra = names["coefficients"], names["status"], names["power"], names["spectra"]
    assert coefficients.shape == (10_000, 2) and status.shape == (10_000,) and not status.any()
    np.testing.assert_allclose(coefficients.mean(axis=0), [0, 2], atol=0.01)  # y = 2x + noise
    assert power.shape == (64, 8193)
    y = names["y"].compute()
    assert spectra.shape == y.shape
    np.testing.assert_allclose(spectra, ox.fft(y), rtol=1e-13, atol=1e-10)
