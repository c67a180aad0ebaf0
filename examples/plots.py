#!/usr/bin/python3
"""Pictures of orvalisx at work, written as PNG files (matplotlib, Agg backend).

  fit.png       a nonlinear fit with its +-1 SD band and the residuals
  spectrum.png  the spectrum of two tones with and without the Welch window
  filters.png   a noisy signal through the IIR low/high-pass pair and the three-band split
  kalman.png    a Kalman track of a moving target against the truth

Usage: plots.py [--out DIR]   (default: docs/images in a clone of the repository, else the current directory)
"""
import argparse
import math
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import orvalisx  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent


def save(figure, path):
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def decay(t, a, b, c):
    return a * math.exp(-b * t) + c


def plot_fit(path):
    t, y, sigma = np.loadtxt(HERE / "data" / "decay.txt", unpack=True)
    result = orvalisx.fit(t, y, model=decay, start=[50.0, 1.0, 0.0], sigma=sigma)
    a, b, c = result.coefficients
    da, db, dc = result.stddev
    grid = np.linspace(t.min(), t.max(), 200)
    curve = a * np.exp(-b * grid) + c
    # The model's standard deviation from those of the parameters (correlations left out).
    band = np.sqrt((np.exp(-b * grid) * da) ** 2 + (a * grid * np.exp(-b * grid) * db) ** 2 + dc ** 2)
    figure, (top, bottom) = plt.subplots(2, 1, figsize=(7, 6), sharex=True, height_ratios=[3, 1])
    top.errorbar(t, y, sigma, fmt="o", color="black", capsize=3, label="measured, +-1 sigma")
    top.plot(grid, curve, color="tab:blue", label=f"a exp(-b t) + c: a={a:.1f}, b={b:.3f}, c={c:.2f}")
    top.fill_between(grid, curve - band, curve + band, color="tab:blue", alpha=0.25, label="fit +-1 SD")
    top.set_ylabel("activity (counts/s)")
    top.set_title(f"Nonlinear least squares (chi-square {result.chi_square:.1f}, status {result.status})")
    top.legend()
    residuals = (y - np.array([decay(v, a, b, c) for v in t])) / sigma
    bottom.axhspan(-1, 1, color="tab:blue", alpha=0.15, label="+-1 SD")
    bottom.axhline(0, color="tab:blue")
    bottom.plot(t, residuals, "o", color="black")
    bottom.set_xlabel("time (min)")
    bottom.set_ylabel("residual / sigma")
    save(figure, path)


def plot_spectrum(path):
    n, rate = 512, 1000.0
    t = np.arange(n) / rate
    signal = np.sin(2 * np.pi * 102.3 * t) + 1e-3 * np.sin(2 * np.pi * 180.0 * t)
    frequency = np.arange(n // 2) * rate / n
    figure, axis = plt.subplots(figsize=(7, 4))
    for welch, label in [(False, "no window"), (True, "Welch window")]:
        spectrum = np.abs(orvalisx.fft(signal, welch=welch)[: n // 2])
        axis.semilogy(frequency, spectrum / spectrum.max(), label=label)
    axis.set_xlabel("frequency (Hz)")
    axis.set_ylabel("|X| / max |X|")
    axis.set_title("A strong tone at 102.3 Hz and a weak one at 180 Hz")
    axis.set_ylim(1e-6, 2)
    axis.legend()
    save(figure, path)


def plot_filters(path):
    rng = np.random.default_rng(3)
    n, rate = 600, 100.0
    t = np.arange(n) / rate
    slow = np.sin(2 * np.pi * 0.5 * t) + 0.5 * (t > 3)
    signal = slow + 0.3 * np.sin(2 * np.pi * 12 * t) + 0.2 * rng.standard_normal(n)
    low, high = orvalisx.IIR(2.0, rate)(signal)
    bands = orvalisx.Bands(30, 3)(signal)
    figure, (top, bottom) = plt.subplots(2, 1, figsize=(7, 6), sharex=True)
    top.plot(t, signal, color="lightgray", label="signal")
    top.plot(t, low, color="tab:blue", label="IIR low-pass (2 Hz)")
    top.plot(t, high, color="tab:red", lw=0.8, label="IIR high-pass")
    top.set_ylabel("amplitude")
    top.set_title("Streaming filters, one sample at a time")
    for band, label in zip(bands, ["slow band", "middle band", "fast band"]):
        bottom.plot(t, band, label=label, lw=1)
    bottom.set_xlabel("time (s)")
    bottom.set_ylabel("band amplitude")
    # The legends stand right of the plots, off the data.
    for axis in (top, bottom):
        axis.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), borderaxespad=0, fontsize="small")
    figure.set_size_inches(9, 6)
    save(figure, path)


def plot_kalman(path):
    rng = np.random.default_rng(8)
    steps, dt = 80, 1.0
    Phi = np.array([[1.0, dt], [0.0, 1.0]])
    H = np.array([[1.0, 0.0]])
    Q = 0.01 * np.array([[dt ** 3 / 3, dt ** 2 / 2], [dt ** 2 / 2, dt]])
    R = np.array([[4.0]])
    truth = np.zeros((steps, 2))
    truth[0] = [0.0, 1.0]
    for k in range(1, steps):
        truth[k] = Phi @ truth[k - 1] + rng.multivariate_normal([0, 0], Q)
    measured = truth[:, 0] + 2.0 * rng.standard_normal(steps)
    x, P = np.array([measured[0], 0.0]), np.diag([4.0, 1.0])
    estimates, deviations = [], []
    for z in measured:
        x, P = orvalisx.kalman_step(x, P, [z], Phi, H, Q, R)
        estimates.append(x[0])
        deviations.append(math.sqrt(P[0, 0]))
    estimates, deviations = np.array(estimates), np.array(deviations)
    figure, (axis, error) = plt.subplots(2, 1, figsize=(7, 6), sharex=True, height_ratios=[3, 2])
    k = np.arange(steps)
    axis.plot(k, measured, ".", color="gray", label="measured position")
    axis.plot(k, truth[:, 0], color="black", label="true position")
    axis.plot(k, estimates, color="tab:orange", label="Kalman estimate")
    axis.set_ylabel("position")
    axis.set_title("Constant-velocity Kalman track")
    axis.legend()
    # The band is a few units wide on a track of 80: shown about the truth on a scale of its own.
    error.fill_between(k, -deviations, deviations, color="tab:orange", alpha=0.3, label="+-1 SD of the estimate")
    error.plot(k, estimates - truth[:, 0], color="tab:orange", label="estimate - true position")
    error.plot(k, measured - truth[:, 0], ".", color="gray", label="measured - true position")
    error.axhline(0, color="black", lw=0.8)
    error.set_ylim(-3 * deviations.max(), 3 * deviations.max())
    error.set_xlabel("step")
    error.set_ylabel("error (position)")
    error.legend(loc="upper center", bbox_to_anchor=(0.5, -0.28), fontsize="small", ncol=3)  # below, off the data
    save(figure, path)


PLOTS = {"fit.png": plot_fit, "spectrum.png": plot_spectrum, "filters.png": plot_filters,
         "kalman.png": plot_kalman}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    images = HERE.parent / "docs" / "images"
    parser.add_argument("--out", type=pathlib.Path, default=images if images.is_dir() else pathlib.Path("."),
                        help="where the PNG files go (default: docs/images in a clone, else here)")
    options = parser.parse_args(argv)
    options.out.mkdir(parents=True, exist_ok=True)
    for name, plot in PLOTS.items():
        plot(options.out / name)
        print(options.out / name)


if __name__ == "__main__":
    main()
