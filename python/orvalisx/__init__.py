"""OrvalisX for Python: numerical components on numpy arrays.

Two layers:

* the seven controls with their C++ names and members (``FFTX().FFT(data, n)``,
  ``SortX().VectorSort_Double(a, n)``, ...), working in place on numpy arrays of
  the exact dtype (float64 Double, float32 Single, int32 Long, int16 Integer);
* everyday functions returning new arrays: ``fft``, ``ifft``, ``sort``, ``fit``,
  ``root``, ``extremum``, ``kalman_step`` and the streaming filters ``IIR``,
  ``FIR``, ``Bands`` and ``AlphaBeta``.

Every run-time error of the library is an ``orvalisx.Error`` with ``number``
and ``description``. Kernels that do not call back into Python release the GIL.

Threads: ``fft``, ``ifft`` and ``sort`` take ``workers=`` as scipy.fft does
(None: the thread's setting; n > 0 at most n threads; -1 every core the
process may use), for that call and its thread alone; ``set_workers(n)`` is
the same for a ``with`` block and ``get_workers()`` the count in force.
``set_max_threads(n)`` is the process setting (1, one thread, by default).
"""
from ._errors import Error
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
    StandaloneContainer,
    create_control,
    error_description,
    last_fit_iterations,
    max_threads,
    release_working_memory,
    set_max_threads,
    tables_row_major,
)
from .fitting import FitResult, fit
from .search import extremum, root
from .sorting import sort
from .streams import FIR, IIR, AlphaBeta, Bands
from .tracking import kalman_step
from .transforms import fft, ifft
from .workers import get_workers, set_workers

__all__ = [
    "Error", "Control", "EncryptX", "FFTX", "KalmanFtX", "LeastSqX", "PropertyBag", "RootX", "SigProcX",
    "SortX", "StandaloneContainer", "create_control", "error_description", "last_fit_iterations", "max_threads",
    "release_working_memory", "set_max_threads", "tables_row_major",
    "FitResult", "fit", "extremum", "root", "sort", "FIR", "IIR", "AlphaBeta", "Bands", "kalman_step",
    "fft", "ifft", "get_workers", "set_workers",
]
