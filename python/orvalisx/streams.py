"""Streaming filter objects on SigProcX: each call takes one sample or a 1-D array of samples.

Each object keeps its own state (its filter's history, its band split), so
objects used in turn on one thread never disturb each other nor a host's
SigProcX on that thread. Arguments under which a filter would diverge are
refused with ValueError in the words of the library's face rules.
"""
from __future__ import annotations

import numpy as np
import numpy.typing as npt

from . import _orvalisx
from ._arguments import integer, real, require
from ._arrays import real_array


def _samples(x):
    """(array of samples, whether x was one sample)."""
    samples = real_array("x", x)
    if samples.ndim > 1:
        raise ValueError(f"x must be one sample or a 1-D array, not of shape {samples.shape}")
    return np.ascontiguousarray(samples.reshape(-1)), samples.ndim == 0


def _outputs(arrays, one_sample):
    if one_sample:
        return tuple(float(a[0]) for a in arrays) if len(arrays) > 1 else float(arrays[0][0])
    return arrays if len(arrays) > 1 else arrays[0]


class _Stream:
    def __init__(self):
        self._control = _orvalisx._new_stream()


class IIR(_Stream):
    """First-order recursive low-pass at cutoff for samples taken at rate, and its high-pass complement.

    ``IIR(cutoff, rate)(x)`` returns (lowpass, highpass), floats for one
    sample, arrays for an array. The first sample designs the filter and
    passes through unchanged in both outputs. rate must be above 0 and
    finite, cutoff above 0 and below rate / 2 (ValueError otherwise).
    """

    def __init__(self, cutoff: float, rate: float) -> None:
        self.cutoff, self.rate = real("cutoff", cutoff), real("rate", rate)
        require("sample_rate", "rate", self.rate)
        require("cutoff", "cutoff", self.cutoff, self.rate)
        super().__init__()
        self._designed = False

    def __call__(self, x: npt.ArrayLike):
        """(lowpass, highpass) of one sample (floats) or of an array of samples (arrays)."""
        samples, one = _samples(x)
        low, high = _orvalisx._iir_run(self._control, samples, self.cutoff, self.rate, not self._designed)
        self._designed = self._designed or samples.size > 0
        return _outputs((low, high), one)


class FIR(_Stream):
    """Symmetric FIR filter whose taps are the inverse transform of n frequency weights.

    n must be a power of 2 from 1 to 256. ``FIR(weights)(x)`` returns the
    output (0 until 2n samples have entered), a float or an array.
    """

    def __init__(self, weights: npt.ArrayLike) -> None:
        self.weights = real_array("weights", weights, copy=True)
        if self.weights.ndim != 1:
            raise ValueError(f"weights must be one-dimensional, not of shape {self.weights.shape}")
        require("fir_weights", "weights", self.weights.size)
        super().__init__()
        self._control.FIR_Filter(True, 0.0, self.weights.size, self.weights)

    def __call__(self, x: npt.ArrayLike):
        """The output for one sample (a float) or an array of samples (an array)."""
        samples, one = _samples(x)
        out = _orvalisx._fir_run(self._control, samples, self.weights.size, self.weights)
        return _outputs((out,), one)


class Bands(_Stream):
    """Three-band split by two exponential smoothers of lengths low_kernel (slow) and high_kernel (fast).

    ``Bands(low_kernel, high_kernel)(x)`` returns (low, mid, high), which add
    up to x. The lengths are whole numbers from 0 to 2147483647. Each object
    has its own split (SigProcX.Data keeps one per thread): it starts at the
    object's first sample, low 0 and mid the sample, and continues from call
    to call.
    """

    def __init__(self, low_kernel: int, high_kernel: int) -> None:
        low, high = integer("low_kernel", low_kernel), integer("high_kernel", high_kernel)
        require("smoothing_length", "low_kernel", low)
        require("smoothing_length", "high_kernel", high)
        super().__init__()
        self._control.Low_pass_kernal = low
        self._control.High_pass_kernal = high
        self._split = np.array([0.0, 0.0, 1.0])  # low, high, restart: a new split restarts

    def __call__(self, x: npt.ArrayLike):
        """(low, mid, high) of one sample (floats) or of an array of samples (arrays)."""
        samples, one = _samples(x)
        return _outputs(_orvalisx._bands_run(self._control, self._split, samples), one)


class AlphaBeta(_Stream):
    """Alpha-beta tracker with position gain alpha and rate gain beta.

    ``AlphaBeta(alpha, beta)(x)`` returns (estimate, rate per sample), floats
    or arrays. It starts from a zero state. Both gains must be above 0 and
    below 2, where the tracker converges (ValueError otherwise).
    """

    def __init__(self, alpha: float, beta: float) -> None:
        gains = real("alpha", alpha), real("beta", beta)
        require("tracker_gain", "alpha", gains[0])
        require("tracker_gain", "beta", gains[1])
        super().__init__()
        self._control.Alpha_Gain, self._control.Beta_Gain = gains

    def __call__(self, x: npt.ArrayLike):
        """(estimate, rate) after one sample (floats) or after each of an array of samples (arrays)."""
        samples, one = _samples(x)
        return _outputs(_orvalisx._alpha_beta_run(self._control, samples), one)


__all__ = ["IIR", "FIR", "Bands", "AlphaBeta"]
