"""workers=: how many threads a call may use, as scipy.fft counts them, for the calling thread alone."""
import operator
import os
from typing import Optional

from . import _orvalisx

_LONG_MAX = _orvalisx._limits["long"]


def thread_limit(workers: Optional[int]) -> Optional[int]:
    """The thread count that workers asks for, or None for no limit of the call's own.

    n > 0 is at most n threads; a negative n counts back from the cores this
    process may use (its affinity mask), -1 being all of them and -cores one;
    0 and values below -cores raise ValueError, as scipy.fft does.
    """
    if workers is None:
        return None
    workers = operator.index(workers)
    if workers < 0:
        cores = len(os.sched_getaffinity(0))
        if workers < -cores:
            raise ValueError(f"workers must not be below -{cores} (-{cores} is one thread, -1 the {cores} cores "
                             f"this process may use), not {workers}")
        return workers + 1 + cores
    if workers == 0:
        raise ValueError("workers must not be 0: give a thread count, or -1 for every core this process may use")
    return min(workers, _LONG_MAX)


class ThreadLimit:
    """Within the block, the calling thread's calls use at most limit threads; None changes nothing.

    The limit is the thread's own, so other Python threads are not affected;
    on leaving, the thread gets back the limit it had (so blocks nest). An
    object with a limit serves one block only: entering it again raises
    RuntimeError, since it keeps the limit to give back.
    """

    __slots__ = ("_limit", "_previous")

    def __init__(self, limit: Optional[int]):
        self._limit = limit
        self._previous = None

    def __enter__(self) -> None:
        if self._limit is not None:
            if self._previous is not None:
                raise RuntimeError("this set_workers block was entered already; call set_workers again for another")
            self._previous = _orvalisx.set_thread_max_threads(self._limit)

    def __exit__(self, *exc) -> bool:
        if self._limit is not None:
            _orvalisx.set_thread_max_threads(self._previous)
        return False


_NO_LIMIT = ThreadLimit(None)  # keeps no state, so one serves every call without workers=


def workers_scope(workers: Optional[int]) -> ThreadLimit:
    """The block a call with this workers= argument runs its kernel in (checked as thread_limit checks it)."""
    limit = thread_limit(workers)
    return _NO_LIMIT if limit is None else ThreadLimit(limit)


def set_workers(workers: int) -> ThreadLimit:
    """A context manager: within it, the calling thread's calls use workers threads, as scipy.fft.set_workers.

    workers counts as in the functions' workers= argument (n > 0 at most n,
    -1 every core this process may use; 0 raises ValueError). Sorts and
    transforms of large inputs then run on the shared worker pool; calls
    with workers= of their own use theirs; other threads keep their setting.
    """
    return ThreadLimit(thread_limit(operator.index(workers)))


def get_workers() -> int:
    """The most threads a call on the calling thread may use now: its set_workers block's count, or the process
    setting (set_max_threads, 1 by default)."""
    return _orvalisx.thread_max_threads()
