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


def drawn_figures(source_dir, tmp_path, monkeypatch):
    """Each figure plots.py makes, drawn, by its file name."""
    pytest.importorskip("matplotlib")
    import importlib.util
    found = importlib.util.spec_from_file_location("plots", source_dir / "examples" / "plots.py")
    plots = importlib.util.module_from_spec(found)
    found.loader.exec_module(plots)
    figures = {}

    def keep(figure, path):
        figure.tight_layout()
        figure.canvas.draw()
        figures[pathlib.Path(path).name] = figure

    monkeypatch.setattr(plots, "save", keep)
    plots.main(["--out", str(tmp_path)])
    return figures


def test_every_panel_says_what_it_shows_and_no_legend_hides_data(source_dir, tmp_path, monkeypatch):
    figures = drawn_figures(source_dir, tmp_path, monkeypatch)
    assert sorted(figures) == sorted(FIGURES)
    for name, figure in figures.items():
        for axis in figure.axes:
            assert axis.get_ylabel(), f"{name}: a panel without a y label"
            legend = axis.get_legend()
            if legend is None or name not in ("filters.png",):
                continue
            # Off the data: the legend's box lies outside the panel's.
            box, panel = legend.get_window_extent(), axis.get_window_extent()
            assert box.x0 >= panel.x1 or box.x1 <= panel.x0 or box.y0 >= panel.y1 or box.y1 <= panel.y0, name
    error_panel = figures["kalman.png"].axes[1]
    box, panel = error_panel.get_legend().get_window_extent(), error_panel.get_window_extent()
    assert box.y1 <= panel.y0, "the Kalman error legend covers its data"


def test_the_kalman_band_is_visible(source_dir, tmp_path, monkeypatch):
    import numpy as np
    figure = drawn_figures(source_dir, tmp_path, monkeypatch)["kalman.png"]
    banded = [axis for axis in figure.axes if axis.collections]
    assert banded, "no +-1 SD band"
    for axis in banded:
        band = axis.collections[0].get_paths()[0].vertices[:, 1]
        low, high = axis.get_ylim()
        # The band spans a fair share of its panel's height, not a hairline on a track of 80 steps.
        assert (band.max() - band.min()) / (high - low) > 0.25
