"""OrvalisX for Python: numerical components on numpy arrays.

Two layers:

* the seven controls with their C++ names and members (``FFTX().FFT(data, n)``,
  ``SortX().VectorSort_Double(a, n)``, ...), working in place on numpy arrays of
  the exact dtype (float64 Double, float32 Single, int32 Long, int16 Integer);
* everyday functions returning new arrays: the transforms of scipy.fft
  (``fft``, ``ifft``, ``rfft``, ``irfft``, ``hfft``, ``ihfft``, their 2-D and N-d
  forms, with scipy.fft's arguments), ``sort``, ``fit``, ``root``, ``extremum``,
  ``kalman_step``, ``interpolate``, ``Spline`` and the streaming filters ``IIR``, ``FIR``, ``Bands`` and
  ``AlphaBeta``; ``orvalisx.scipy_fft`` is a scipy.fft backend serving
  scipy.fft's calls with these transforms, and ``orvalisx.dask`` (imported by
  itself) fits the rows and transforms the chunks of Dask arrays.

Every run-time error of the library is an ``orvalisx.Error`` with ``number``
and ``description``. Kernels that do not call back into Python release the GIL.

Threads: the transforms and ``sort`` take ``workers=`` as scipy.fft does
(None: the thread's setting; n > 0 at most n threads; -1 every core the
process may use), for that call and its thread alone; ``set_workers(n)`` is
the same for a ``with`` block and ``get_workers()`` the count in force.
``set_max_threads(n)`` is the process setting (1, one thread, by default).
"""
from ._errors import Error
from ._orvalisx import __version__
from ._orvalisx import (
    Control,
    EncryptX,
    FFTX,
    KalmanFtX,
    LeastSqX,
    PropertyBag,
    RootX,
    SigProcX,
    SortX,
    Spline,
    StandaloneContainer,
    create_control,
    error_description,
    interpolate,
    last_fit_iterations,
    max_threads,
    release_working_memory,
    set_max_threads,
    status_description,
    tables_row_major,
)
from .fitting import FitResult, fit
from .search import extremum, root
from .sorting import sort
from .streams import FIR, IIR, AlphaBeta, Bands
from .tracking import kalman_step
from .transforms import fft, fftfreq, hfft, ifft, ihfft, irfft, rfft, rfftfreq
from .transforms_nd import fft2, fftn, hfft2, hfftn, ifft2, ifftn, ihfft2, ihfftn, irfft2, irfftn, rfft2, rfftn
from . import scipy_fft
from .workers import get_workers, set_workers

__all__ = [
    "Error", "Control", "EncryptX", "FFTX", "KalmanFtX", "LeastSqX", "PropertyBag", "RootX", "SigProcX",
    "SortX", "StandaloneContainer", "create_control", "error_description", "last_fit_iterations", "max_threads",
    "release_working_memory", "set_max_threads", "status_description", "tables_row_major",
    "FitResult", "fit", "extremum", "root", "sort", "FIR", "IIR", "AlphaBeta", "Bands", "kalman_step",
    "interpolate", "Spline",
    "fft", "ifft", "rfft", "irfft", "hfft", "ihfft", "fftfreq", "rfftfreq",
    "fftn", "ifftn", "rfftn", "irfftn", "hfftn", "ihfftn", "fft2", "ifft2", "rfft2", "irfft2", "hfft2", "ihfft2",
    "scipy_fft", "get_workers", "set_workers",
]


def __dir__():
    """The public names: what __all__ lists and __version__, not the modules that implement them."""
    return sorted(__all__ + ["__version__"])
