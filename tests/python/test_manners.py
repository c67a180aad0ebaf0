"""Python manners: the version, what dir() and help() show, and errors said once."""
import inspect
import re

import numpy as np
import pytest

import orvalisx as ox


def test_the_version_is_the_librarys(source_dir):
    header = (source_dir / "include" / "orvalisx" / "version.h").read_text()
    parts = [re.search(rf"#define ORVALISX_VERSION_{part} (\d+)", header).group(1) for part in ("MAJOR", "MINOR", "PATCH")]
    assert ox.__version__ == ".".join(parts)


def test_dir_shows_the_public_names_and_no_implementation_module():
    names = dir(ox)
    assert names == sorted(ox.__all__ + ["__version__"])
    # scipy_fft is a public module: the scipy.fft backend object itself.
    assert [n for n in names if inspect.ismodule(getattr(ox, n))] == ["scipy_fft"]
    for hidden in ("fitting", "streams", "search", "tracking", "_orvalisx", "_arguments",
                   "transforms", "transforms_nd"):
        assert hidden not in names


def signature_line(value):
    """The signature help() shows: inspect's for Python callables, the docstring's first line for the extension's."""
    try:
        return str(inspect.signature(value))
    except (TypeError, ValueError):
        return (value.__doc__ or "").splitlines()[0]


def test_help_shows_signatures_a_reader_can_take_in():
    for name in ox.__all__:
        value = getattr(ox, name)
        callables = [value] + [getattr(value, m) for m in ("__init__", "__call__") if inspect.isclass(value)
                               and m in vars(value)]
        for item in callables:
            line = signature_line(item)
            assert "numpy._typing" not in line and len(line) < 400, f"{name}: {line}"


@pytest.mark.parametrize("raised,description", [
    (ox.Error(11), "Division by zero"),
    (ox.Error(11, "Division by zero"), "Division by zero"),
    (ox.Error(11, "Division by zero: in the host"), "Division by zero: in the host"),
    (ox.Error(6, "the host's own words"), "Overflow: the host's own words"),
])
def test_an_error_a_host_function_raises_says_its_description_once(raised, description):
    def failing(*_):
        raise raised

    root = ox.RootX()
    root.InitNew()
    for call in (lambda: ox.root(failing, 0, 1), lambda: ox.extremum(failing, 0, 1),
                 lambda: root.rootfind(0.0, 1.0, 1e-12, failing)):
        with pytest.raises(ox.Error) as failure:
            call()
        assert (failure.value.number, failure.value.description) == (raised.number, description)
        assert str(failure.value) == f"error {raised.number}: {description}"


@pytest.mark.parametrize("call,error,message", [
    (lambda bag, d: bag.save(123), TypeError, "file must be a path (str, bytes or os.PathLike) or a text file object, "
                                              "not int"),
    (lambda bag, d: bag.load(None), TypeError, "file must be a path (str, bytes or os.PathLike) or a text file object, "
                                               "not NoneType"),
    (lambda bag, d: bag.load(d / "missing.props"), FileNotFoundError, "{d}/missing.props"),
    (lambda bag, d: bag.load(bytes(d / "missing.props")), FileNotFoundError, "{d}/missing.props"),
    (lambda bag, d: bag.load(d), OSError, "{d}"),
    (lambda bag, d: bag.save(d / "no" / "such.props"), OSError, "{d}/no/such.props"),
])
def test_bad_paths_raise_type_error_or_os_error_naming_them(call, error, message, tmp_path):
    bag = ox.PropertyBag()
    bag.write("a", 1)
    with pytest.raises(error) as failure:
        call(bag, tmp_path)
    assert message.format(d=tmp_path) in str(failure.value)
    assert bag.read("a") == 1  # the bag is as it was
