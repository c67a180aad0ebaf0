"""Streaming filter objects on SigProcX: each call takes one sample or a 1-D array of samples."""
import numpy as np
import numpy.typing as npt

from . import _orvalisx
from ._arrays import real_array

_FIR_LENGTHS = tuple(2**k for k in range(9))  # 1, 2, 4, ..., 256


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
        self._control = _orvalisx.SigProcX(_orvalisx.StandaloneContainer())
        self._control.InitNew()


class IIR(_Stream):
    """First-order recursive low-pass at cutoff for samples taken at rate, and its high-pass complement.

    ``IIR(cutoff, rate)(x)`` returns (lowpass, highpass), floats for one
    sample, arrays for an array. The first sample designs the filter and
    passes through unchanged in both outputs.
    """

    def __init__(self, cutoff: float, rate: float) -> None:
        super().__init__()
        self.cutoff, self.rate = float(cutoff), float(rate)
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
        super().__init__()
        self.weights = real_array("weights", weights, copy=True)
        if self.weights.ndim != 1 or self.weights.size not in _FIR_LENGTHS:
            raise ValueError(f"weights must hold a power of 2 from 1 to 256 values, not {self.weights.size}")
        self._control.FIR_Filter(True, 0.0, self.weights.size, self.weights)

    def __call__(self, x: npt.ArrayLike):
        """The output for one sample (a float) or an array of samples (an array)."""
        samples, one = _samples(x)
        out = _orvalisx._fir_run(self._control, samples, self.weights.size, self.weights)
        return _outputs((out,), one)


class Bands(_Stream):
    """Three-band split by two exponential smoothers of lengths low_kernel (slow) and high_kernel (fast).

    ``Bands(low_kernel, high_kernel)(x)`` returns (low, mid, high), which add
    up to x. The library keeps one band split per thread: Bands objects used
    in turn on one thread share it, so use one at a time per thread.
    """

    def __init__(self, low_kernel: int, high_kernel: int) -> None:
        super().__init__()
        self._control.Low_pass_kernal = low_kernel
        self._control.High_pass_kernal = high_kernel
        self._restart = True

    def __call__(self, x: npt.ArrayLike):
        """(low, mid, high) of one sample (floats) or of an array of samples (arrays)."""
        samples, one = _samples(x)
        if self._restart:
            self._control.Init_Filter = True  # restarts the calling thread's band split
            self._restart = False
        return _outputs(_orvalisx._bands_run(self._control, samples), one)


class AlphaBeta(_Stream):
    """Alpha-beta tracker with position gain alpha and rate gain beta.

    ``AlphaBeta(alpha, beta)(x)`` returns (estimate, rate per sample), floats
    or arrays. It starts from a zero state.
    """

    def __init__(self, alpha: float, beta: float) -> None:
        super().__init__()
        self._control.Alpha_Gain = alpha
        self._control.Beta_Gain = beta

    def __call__(self, x: npt.ArrayLike):
        """(estimate, rate) after one sample (floats) or after each of an array of samples (arrays)."""
        samples, one = _samples(x)
        return _outputs(_orvalisx._alpha_beta_run(self._control, samples), one)


__all__ = ["IIR", "FIR", "Bands", "AlphaBeta"]
