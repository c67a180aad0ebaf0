"""Controls of the Pythonic layer: one set per thread, each in a private container."""
import threading

from . import _orvalisx

_local = threading.local()


def thread_control(cls):
    """The calling thread's instance of control class cls, made on first use.

    Its container is its own (one that records no change notices), so that
    the Pythonic layer never touches the property bag or the change record
    of the host's controls.
    """
    controls = getattr(_local, "controls", None)
    if controls is None:
        controls = _local.controls = {}
    control = controls.get(cls)
    if control is None:
        control = controls[cls] = cls(_orvalisx._quiet_container())
        control.InitNew()
    return control


class RowMajorTables:
    """Within the block, the thread's layout switch is True; afterwards it is as before."""

    def __init__(self, control):
        self._control = control

    def __enter__(self):
        self._was_row_major = _orvalisx.tables_row_major()
        self._control.is_c_code = True
        return self._control

    def __exit__(self, *exc):
        self._control.is_c_code = self._was_row_major
        return False
