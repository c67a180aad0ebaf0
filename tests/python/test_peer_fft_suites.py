"""scipy's and numpy's own FFT tests, run on orvalisx: scipy's test_numpy.py through the orvalisx.scipy_fft
backend (set globally, scipy's own registered for what it leaves), numpy's test_pocketfft.py with numpy.fft's
functions replaced by orvalisx's (peer_fft_suite.py). Each must pass whole, with orvalisx serving the calls."""
import json
import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest
import scipy.fft

import orvalisx

HERE = pathlib.Path(__file__).resolve().parent
SUITES = {
    "scipy": pathlib.Path(scipy.fft.__file__).parent / "tests" / "test_numpy.py",
    "numpy": pathlib.Path(np.fft.__file__).parent / "tests" / "test_pocketfft.py",
}
# numpy.fft computes long double input in double; orvalisx refuses it rather than narrow it silently.
REFUSED = {"numpy": "not (TestFFT1D and test_dtypes and float128)", "scipy": ""}


@pytest.mark.parametrize("suite", sorted(SUITES))
def test_the_peer_s_fft_tests_pass_with_orvalisx_serving(suite, tmp_path):
    tests = SUITES[suite]
    if not tests.is_file():
        pytest.skip(f"{suite} ships no {tests.name} here")
    counts_file = tmp_path / "counts.json"
    environment = dict(os.environ, PEER_FFT_SUITE=suite, PEER_FFT_COUNTS=str(counts_file), PYTHONDONTWRITEBYTECODE="1",
                       PYTHONPATH=os.pathsep.join([str(HERE), str(pathlib.Path(orvalisx.__file__).parents[1])]))
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "--noconftest",
                           "-p", "peer_fft_suite", "--rootdir", str(tmp_path), str(tests), "-k", REFUSED[suite]],
                          capture_output=True, text=True, timeout=600, env=environment, cwd=tmp_path)
    summary = done.stdout.strip().splitlines()[-1] if done.stdout.strip() else done.stderr
    served = json.loads(counts_file.read_text()) if counts_file.exists() else {}
    print(f"{suite} {tests.name}: {summary}; calls served by orvalisx: {served}")
    assert done.returncode == 0, done.stdout[-4000:] + done.stderr[-2000:]
    assert re.fullmatch(r"\d+ passed(, \d+ deselected)? in [\d.]+s", summary), summary
    for name in ("fft", "ifft", "rfft", "irfft"):
        assert served.get(name, 0) >= 500, (name, served)  # test_identity alone calls each of them 511 times
