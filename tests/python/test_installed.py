"""cmake --install: the installed package imports with no PYTHONPATH tricks beyond its site-packages,
and loads the installed liborvalisx and libkestrum (no LD_LIBRARY_PATH)."""
import os
import subprocess
import sys

import pytest

CHECK = """
import orvalisx, numpy
assert abs(orvalisx.fft([1.0, 0.0, 0.0, 0.0]) - 1).max() == 0
print(orvalisx.__file__)
for line in open("/proc/self/maps"):
    if "liborvalisx" in line or "libkestrum" in line:
        print(line.split()[-1])
"""


def test_the_installed_package_loads_the_installed_libraries(tmp_path):
    build, cmake = os.environ.get("ORVALISX_BUILD_DIR"), os.environ.get("ORVALISX_CMAKE")
    site = os.environ.get("ORVALISX_PYTHON_INSTALL_DIR")
    if not (build and cmake and site):
        pytest.skip("run by ctest, which names the build tree")
    prefix = tmp_path / "prefix"
    subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    environment = {"PATH": "/usr/bin:/bin", "PYTHONPATH": str(prefix / site)}
    done = subprocess.run([sys.executable, "-c", CHECK], env=environment, cwd=tmp_path, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    loaded = done.stdout.split()
    assert loaded[0] == str(prefix / site / "orvalisx" / "__init__.py")
    assert any(p.startswith(str(prefix / "lib")) and "liborvalisx" in p for p in loaded[1:]), loaded
    assert any(p.startswith(str(prefix / "lib")) and "libkestrum" in p for p in loaded[1:]), loaded
    assert not any("liborvalisx" in p and not p.startswith(str(prefix)) for p in loaded[1:]), loaded
