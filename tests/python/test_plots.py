"""examples/plots.py: every figure is written as a real PNG of non-trivial size."""
import pathlib
import struct
import subprocess
import sys

import pytest

FIGURES = ["fit.png", "spectrum.png", "filters.png", "kalman.png"]


def run_plots(source_dir, out):
    return subprocess.run([sys.executable, str(source_dir / "examples" / "plots.py"), "--out", str(out)],
                          capture_output=True, text=True, timeout=120)


def test_plots_writes_each_figure_as_a_png(source_dir, tmp_path):
    pytest.importorskip("matplotlib")
    done = run_plots(source_dir, tmp_path / "images")
    assert done.returncode == 0, done.stderr
    written = sorted(p.name for p in (tmp_path / "images").iterdir())
    assert written == sorted(FIGURES)
    for name in FIGURES:
        data = (tmp_path / "images" / name).read_bytes()
        assert data[:8] == b"\x89PNG\r\n\x1a\n", name
        assert data[12:16] == b"IHDR"
        width, height = struct.unpack(">II", data[16:24])
        assert width >= 600 and height >= 300, (name, width, height)
        assert len(data) > 20_000, (name, len(data))  # a plot, not an empty canvas
        assert data.endswith(b"IEND\xaeB`\x82")


def test_plots_fails_loudly_when_it_cannot_write(source_dir, tmp_path):
    pytest.importorskip("matplotlib")
    blocker = tmp_path / "not-a-folder"
    blocker.write_text("")
    done = run_plots(source_dir, blocker)
    assert done.returncode != 0
    assert "Error" in done.stderr


def test_plots_reports_a_full_disk(source_dir, tmp_path):
    pytest.importorskip("matplotlib")
    if not pathlib.Path("/dev/full").exists():
        pytest.skip("no /dev/full")
    (tmp_path / "fit.png").symlink_to("/dev/full")
    done = run_plots(source_dir, tmp_path)
    assert done.returncode != 0
    assert "No space left on device" in done.stderr
