"""The seven controls in place on numpy arrays: dtypes, layouts, errors, properties, host functions."""
import os
import pickle
import resource
import signal
import threading

import numpy as np
import pytest

import orvalisx as ox


def made(cls, container=None):
    control = cls(container)
    control.InitNew()
    return control


@pytest.fixture(autouse=True)
def basic_layout():
    """Each test starts and ends with the layout switch False on its thread."""
    made(ox.SortX).is_c_code = False
    yield
    made(ox.SortX).is_c_code = False


# --- arrays: dtype, contiguity, read-only, short arrays -----------------------------------------

SORTS = [
    ("VectorSort_Double", np.float64),
    ("VectorSort_Single", np.float32),
    ("VectorSort_Long", np.int32),
    ("VectorSort_Integer", np.int16),
]


@pytest.mark.parametrize("member,dtype", SORTS)
def test_vector_sort_works_in_place_on_its_dtype(member, dtype):
    data = np.array([5, -3, 7, 0, 2], dtype=dtype)
    keep = data  # the same object must hold the result
    assert getattr(made(ox.SortX), member)(data, 5) == 1
    assert keep is data
    np.testing.assert_array_equal(data, np.array([-3, 0, 2, 5, 7], dtype=dtype))


@pytest.mark.parametrize("member,dtype", SORTS)
def test_vector_sort_refuses_every_other_dtype(member, dtype):
    argument = "Datad" if member == "VectorSort_Single" else "Data"
    for other in (np.float64, np.float32, np.int32, np.int16, np.int64, np.uint32, np.complex128):
        if other is dtype:
            continue
        data = np.array([3, 1, 2], dtype=other)
        before = data.copy()
        with pytest.raises(TypeError, match=f"{argument} must have dtype"):
            getattr(made(ox.SortX), member)(data, 3)
        np.testing.assert_array_equal(data, before)


@pytest.mark.parametrize("bad,error,message", [
    ([3.0, 1.0, 2.0], TypeError, "Data must be a numpy array of float64, not list"),
    (np.array([3.0, 1.0, 2.0], dtype=">f8"), TypeError, "Data must have dtype float64"),
    (np.arange(6.0)[::-2], ValueError, "Data must be a C-contiguous array"),
    (np.asfortranarray(np.arange(6.0).reshape(2, 3)), ValueError, "Data must be a C-contiguous array"),
])
def test_vector_sort_refuses_arrays_it_would_have_to_copy(bad, error, message):
    with pytest.raises(error, match=message):
        made(ox.SortX).VectorSort_Double(bad, 3)


def test_read_only_arrays_are_refused_where_written_and_accepted_where_read():
    data = np.array([3.0, 1.0, 2.0])
    data.flags.writeable = False
    with pytest.raises(ValueError, match="Data is read-only"):
        made(ox.SortX).VectorSort_Double(data, 3)
    x = np.array([0.0, 1.0, 2.0])
    x.flags.writeable = False
    assert made(ox.SigProcX).interpolate(3, x, x, 1.5) == pytest.approx(1.5)


@pytest.mark.parametrize("call", [
    lambda: made(ox.SortX).VectorSort_Double(np.zeros(3), 4),
    lambda: made(ox.SortX).ColumnSort_Long(np.zeros(6, dtype=np.int32), 3, 2, 0),  # column-major: 7 needed
    lambda: made(ox.FFTX).FFT(np.zeros(7), 4),
    lambda: made(ox.FFTX).CFFT(np.zeros(4), np.zeros(3), 4),
    lambda: made(ox.SigProcX).interpolate(4, np.zeros(4), np.zeros(3), 0.5),
    lambda: made(ox.LeastSqX).FitData(5, 2, np.zeros(5), np.zeros(5), np.zeros(4), None, np.zeros(2),
                                      np.zeros(2)),
    lambda: made(ox.KalmanFtX).Kalman(np.zeros(1), np.zeros(1), np.zeros(1), np.zeros(1), np.zeros(1),
                                      np.zeros(1), np.zeros(1), 2, 1),
])
def test_short_arrays_raise_the_subscript_error(call):
    with pytest.raises(ox.Error) as failure:
        call()
    assert failure.value.number == 9
    assert failure.value.description == "Subscript out of range"
    assert isinstance(failure.value, RuntimeError)


def test_a_short_array_is_left_untouched():
    data = np.array([3.0, 2.0, 1.0])
    with pytest.raises(ox.Error):
        made(ox.SortX).VectorSort_Double(data, 4)
    np.testing.assert_array_equal(data, [3.0, 2.0, 1.0])


LONG_RANGE = "must be a whole number from -2147483648 to 2147483647"


@pytest.mark.parametrize("call,error,message", [
    (lambda: made(ox.SortX).VectorSort_Double(np.zeros(3), 2**31), ValueError, f"num 2147483648: {LONG_RANGE}"),
    (lambda: made(ox.SortX).ColumnSort_Double(np.zeros((2, 2)), 2, -2**31 - 1, 0), ValueError,
     f"numcol -2147483649: {LONG_RANGE}"),
    (lambda: made(ox.FFTX).FFT(np.zeros(4), 2**40), ValueError, f"number_of_data 1099511627776: {LONG_RANGE}"),
    (lambda: made(ox.SigProcX).Spline_interpolate(True, 2**32, np.zeros(2), np.zeros(2), 0.0), ValueError,
     f"numpoints 4294967296: {LONG_RANGE}"),
    (lambda: setattr(made(ox.SigProcX), "High_pass_kernal", 2**31), ValueError,
     f"High_pass_kernal 2147483648: {LONG_RANGE}"),
    (lambda: made(ox.LeastSqX).getcoefficients(10**400), ValueError, f"i inf: {LONG_RANGE}"),
    (lambda: setattr(made(ox.SortX), "is_c_code", 2**15), ValueError,
     "is_c_code 32768: must be a whole number from -32768 to 32767"),
    (lambda: ox.set_max_threads(-2**31 - 1), ValueError, f"n -2147483649: {LONG_RANGE}"),
    (lambda: made(ox.SortX).VectorSort_Double(np.zeros(3), 3.0), TypeError, "num must be an int, not float"),
    (lambda: made(ox.KalmanFtX).Kalman(*[np.zeros((1, 1))] * 7, "1", 1), TypeError,
     "Num_states must be an int, not str"),
    (lambda: made(ox.EncryptX).encrypt("key", "text", None), TypeError, "forward must be an int, not NoneType"),
])
def test_integers_outside_their_type_or_of_another_type_are_refused_naming_the_argument(call, error, message):
    with pytest.raises(error) as refused:
        call()
    assert str(refused.value) == message


def test_integers_of_any_kind_that_fit_are_taken():
    data = np.array([3.0, 1.0, 2.0])
    assert made(ox.SortX).VectorSort_Double(data, np.int64(3)) == 1 and list(data) == [1.0, 2.0, 3.0]
    sig = made(ox.SigProcX)
    sig.Low_pass_kernal = np.uint8(7)
    assert sig.Low_pass_kernal == 7
    fit = made(ox.LeastSqX)
    assert fit.getcoefficients(True) == fit.getcoefficients(1)  # a bool is an int


def test_the_four_transforms_work_in_place_like_numpy():
    rng = np.random.default_rng(2)
    z = rng.standard_normal(12) + 1j * rng.standard_normal(12)
    fft = made(ox.FFTX)
    interleaved = z.copy()
    assert fft.FFT(interleaved.view(np.float64), 12) == 0
    np.testing.assert_allclose(interleaved, np.fft.fft(z), atol=1e-12)
    assert fft.IFFT(interleaved.view(np.float64), 12) == 0
    np.testing.assert_allclose(interleaved, 12 * z, atol=1e-12)  # unscaled
    real, imaginary = z.real.copy(), z.imag.copy()
    assert fft.CFFT(real, imaginary, 12) == 0
    np.testing.assert_allclose(real + 1j * imaginary, np.fft.fft(z), atol=1e-12)
    assert fft.ICFFT(real, imaginary, 12) == 0
    np.testing.assert_allclose(real + 1j * imaginary, z, atol=1e-14)
    fft.Window_Welch = True
    assert fft.Window_Welch == -1
    real, imaginary = z.real.copy(), z.imag.copy()
    fft.CFFT(real, imaginary, 12)
    weights = 1 - ((np.arange(12) - 5.5) / 5.5) ** 2
    np.testing.assert_allclose(real + 1j * imaginary, np.fft.fft(z * weights), atol=1e-12)


# --- the layout switch ------------------------------------------------------------------------

TABLE_ROWS = [(2, 10), (1, 20), (2, 30)]


@pytest.mark.parametrize("order", ["C", "F"])
def test_column_sort_follows_the_layout_switch(order):
    sorter = made(ox.SortX)
    if order == "C":
        sorter.is_c_code = True
        table = np.array(TABLE_ROWS, dtype=np.int32, order="C")
        rows = lambda t: [tuple(r) for r in t]
    else:
        table = np.zeros((4, 3), dtype=np.int32, order="F")  # upper bounds (3, 2)
        table[:3, :2] = TABLE_ROWS
        table[3, :] = 99
        table[:, 2] = 99
        rows = lambda t: [tuple(r) for r in t[:3, :2]]
    assert sorter.ColumnSort_Long(table, 3, 2, 0) == 1
    assert rows(table) == [(1, 20), (2, 10), (2, 30)]
    if order == "F":
        assert (table[3, :] == 99).all() and (table[:, 2] == 99).all()


def test_tables_in_the_other_order_are_refused_naming_the_argument():
    sorter = made(ox.SortX)
    with pytest.raises(ValueError, match="Data must be Fortran-contiguous"):
        sorter.ColumnSort_Double(np.zeros((4, 3)), 3, 2, 0)
    sorter.is_c_code = True
    with pytest.raises(ValueError, match="Data must be C-contiguous"):
        sorter.ColumnSort_Double(np.zeros((3, 2), order="F"), 3, 2, 0)
    kalman = made(ox.KalmanFtX)
    eye = np.eye(2)
    with pytest.raises(ValueError, match="P must be C-contiguous"):
        kalman.Kalman(np.ones(2), eye, np.ones(2), np.asfortranarray(np.ones((2, 3)))[:, :2], eye, eye, eye, 2, 2)


def test_python_true_is_the_library_true():
    sorter = made(ox.SortX)
    sorter.is_c_code = True
    assert ox.tables_row_major()
    sorter.is_c_code = 1  # not exactly True (-1): column-major
    assert not ox.tables_row_major()
    sorter.is_c_code = -1
    assert ox.tables_row_major()
    with pytest.raises(AttributeError):
        sorter.is_c_code  # set only


def test_the_layout_switch_belongs_to_the_thread():
    made(ox.FFTX).is_c_code = True
    seen = []
    worker = threading.Thread(target=lambda: seen.append(ox.tables_row_major()))
    worker.start()
    worker.join()
    assert seen == [False] and ox.tables_row_major()


def test_kalman_gives_the_same_step_in_both_layouts():
    rng = np.random.default_rng(4)
    n, m = 3, 2
    Phi, Q, P = rng.random((n, n)), np.eye(n) * 0.1, np.eye(n) + 0.1
    H, R, z, x = rng.random((m, n)), np.eye(m) * 0.5, rng.random(m), rng.random(n)
    kalman = made(ox.KalmanFtX)

    def basic(a):  # column-major with upper bounds as dimensions
        out = np.zeros((a.shape[0] + 1, a.shape[1] + 1), order="F")
        out[: a.shape[0], : a.shape[1]] = a
        return out

    xb, Pb = x.copy(), basic(P)
    assert kalman.Kalman(z, basic(R), xb, Pb, basic(H), basic(Q), basic(Phi), n, m) == 0
    kalman.is_c_code = True
    xc, Pc = x.copy(), P.copy()
    assert kalman.Kalman(z, R, xc, Pc, H, Q, Phi, n, m) == 0
    np.testing.assert_array_equal(xb, xc)
    np.testing.assert_array_equal(Pb[:n, :n], Pc)
    xn, Pn = ox.kalman_step(x, P, z, Phi, H, Q, R)
    np.testing.assert_array_equal(xn, xc)
    np.testing.assert_array_equal(Pn, Pc)


# --- properties, persistence and the container -------------------------------------------------

PERSISTED = [
    (ox.SortX, "SortOrder", 1),
    (ox.SigProcX, "Low_pass_kernal", 7),
    (ox.SigProcX, "High_pass_kernal", 3),
    (ox.SigProcX, "Alpha_Gain", 0.25),
    (ox.SigProcX, "Beta_Gain", -1.5),
]


@pytest.mark.parametrize("cls,name,value", PERSISTED)
def test_persisted_properties_survive_save_and_load_through_text(cls, name, value, tmp_path):
    document = ox.StandaloneContainer()
    saved = made(cls, document)
    assert getattr(saved, name) == 0
    setattr(saved, name, value)
    assert name in document.changed_properties
    saved.WriteProperties()
    path = tmp_path / "form.props"
    document.properties.save(path)
    assert path.read_text() == document.properties.save_text()
    reopened = ox.StandaloneContainer()
    reopened.properties.load(str(path))
    loaded = cls(reopened)
    loaded.ReadProperties()
    assert getattr(loaded, name) == value
    assert loaded.container is reopened


def test_property_bag_keeps_each_type_and_refuses_malformed_text():
    bag = ox.PropertyBag()
    values = {"flag": True, "small": -7, "large": 100000, "real": 0.1, "text": "tab\there"}
    for name, value in values.items():
        bag.write(name, value)
    again = ox.PropertyBag()
    again.load_text(bag.save_text())
    assert len(again) == len(values)
    assert {name: again.read(name) for name in values} == {**values, "flag": -1}
    assert again.read("missing", 4) == 4
    with pytest.raises(ox.Error) as failure:
        again.load_text("no tabs here\n")
    assert failure.value.number == 321
    assert again.read("real") == 0.1  # unchanged by the failed load


@pytest.mark.parametrize(
    "value,kind",
    [(-32768, "Integer"), (32767, "Integer"), (0, "Integer"), (-32769, "Long"), (32768, "Long"),
     (-(2**31), "Long"), (2**31 - 1, "Long")],
)
def test_property_bag_stores_an_int_as_the_narrowest_type_that_holds_it(value, kind):
    bag = ox.PropertyBag()
    bag.write("n", value)
    assert bag.save_text() == f"n\t{kind}\t{value}\n"
    again = ox.PropertyBag()
    again.load_text(bag.save_text())
    assert again.read("n") == value


def test_property_bag_refuses_an_empty_name_at_write():
    bag = ox.PropertyBag()
    bag.write("keep", 1.5)
    with pytest.raises(ox.Error) as failure:
        bag.write("", "x")
    assert failure.value.number == 5
    assert "a property name is empty" in str(failure.value)
    assert len(bag) == 1
    again = ox.PropertyBag()
    again.load_text(bag.save_text())  # the bag still loads
    assert again.read("keep") == 1.5


# A path is read as the C and C++ loaders read it: its bytes, no newline
# translation, UTF-8 checked by the loader (error 321, not a decoding error).
@pytest.mark.parametrize(
    "content,loaded",
    [
        (b"a\tLong\t1\nb\tLong\t2\n", {"a": 1, "b": 2}),
        (b"a\tLong\t1\r\nb\tLong\t2\r\n", {"a": 1, "b": 2}),
        (b"a\tLong\t1\rb\tLong\t2\r", None),  # lone carriage returns: one malformed line
        (b"a\tLong\t1\rb\tLong\t2\n", None),
        (b"s\tString\t\xff\n", None),  # not UTF-8
    ],
)
def test_a_path_loads_as_the_c_and_cpp_loaders_read_it(tmp_path, content, loaded):
    path = tmp_path / "bag.props"
    path.write_bytes(content)
    bag = ox.PropertyBag()
    bag.write("kept", 7)
    if loaded is None:
        with pytest.raises(ox.Error) as failure:
            bag.load(path)
        assert failure.value.number == 321
        assert bag.read("kept") == 7 and len(bag) == 1
        return
    bag.load(str(path).encode())  # a bytes path too
    assert {name: bag.read(name) for name in loaded} == loaded and len(bag) == len(loaded)
    text = ox.PropertyBag()
    text.load_text(content.decode())
    assert text.save_text() == bag.save_text()


def test_a_path_that_is_no_regular_file_is_refused_without_waiting(tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    bag = ox.PropertyBag()
    bag.write("kept", 7)
    signal.alarm(60)  # a reader that waits for the pipe's writer would hang here
    try:
        for path, kind in [(tmp_path, "a directory"), (fifo, "a pipe"), ("/dev/zero", "a device")]:
            with pytest.raises(OSError, match=kind):
                bag.load(path)
    finally:
        signal.alarm(0)
    assert bag.read("kept") == 7 and len(bag) == 1


def test_property_bag_files_report_failures(tmp_path):
    bag = ox.PropertyBag()
    bag.write("SortOrder", 1)
    with pytest.raises(OSError):
        bag.save("/dev/full")  # a full disk
    with pytest.raises(FileNotFoundError):
        bag.load(tmp_path / "missing.props")
    with open(tmp_path / "bag.props", "w") as file:
        bag.save(file)
    again = ox.PropertyBag()
    with open(tmp_path / "bag.props") as file:
        again.load(file)
    assert again.read("SortOrder") == 1


def test_a_failed_save_to_a_path_keeps_the_old_file(tmp_path):
    bag = ox.PropertyBag()
    bag.write("SortOrder", 1)
    path = tmp_path / "bag.props"
    bag.save(path)
    old_text = path.read_text()
    bag.write("note", "x" * 65536)
    # A file-size limit below the new text fails its write, as a full disk does.
    limits = resource.getrlimit(resource.RLIMIT_FSIZE)
    handler = signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (4096, limits[1]))
    try:
        with pytest.raises(OSError, match="File too large"):
            bag.save(path)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, limits)
        signal.signal(signal.SIGXFSZ, handler)
    assert path.read_text() == old_text
    assert [entry.name for entry in tmp_path.iterdir()] == ["bag.props"]
    bag.save(str(path).encode())  # a bytes path as well
    assert path.read_text() == bag.save_text()


def test_design_mode_refuses_the_cell_setters_and_run_mode_refuses_init_filter():
    design = ox.StandaloneContainer()
    design.user_mode = False
    for cls in (ox.LeastSqX, ox.RootX):
        control = made(cls, design)
        with pytest.raises(ox.Error) as failure:
            control.yy = 5.0
        assert failure.value.number == 382
    assert made(ox.SigProcX, design).Init_Filter == 0
    with pytest.raises(ox.Error) as failure:
        made(ox.SigProcX).Init_Filter
    assert failure.value.number == 393


def test_create_control_makes_each_class_by_prog_id():
    for cls in (ox.FFTX, ox.SigProcX, ox.KalmanFtX, ox.LeastSqX, ox.SortX, ox.RootX, ox.EncryptX):
        control = ox.create_control("OrvalisX." + cls.__name__)
        assert type(control) is cls and control.prog_id == "OrvalisX." + cls.__name__
        assert len(control.class_id) == 36 and control.class_id != control.interface_id
    with pytest.raises(ox.Error) as failure:
        ox.create_control("OrvalisX.Nothing")
    assert failure.value.number == 429
    with pytest.raises(TypeError, match="container must be"):
        ox.SortX("not a container")


def test_controls_of_a_thread_share_its_container_and_outlive_the_thread():
    made_there = []
    worker = threading.Thread(target=lambda: made_there.append(made(ox.SortX)))
    worker.start()
    worker.join()
    sorter = made_there[0]
    assert sorter.container is not ox.StandaloneContainer.for_thread()
    assert made(ox.SortX).container is ox.StandaloneContainer.for_thread()
    sorter.SortOrder = 1  # reaches the container of a thread that has ended
    assert "SortOrder" in sorter.container.changed_properties


def test_fir_length_messages_go_to_the_message_sink():
    document = ox.StandaloneContainer()
    messages = []
    document.set_message_sink(messages.append)
    fir = made(ox.SigProcX, document)
    assert fir.FIR_Filter(True, 0.0, 3, np.ones(3)) == (0, 0.0)
    assert fir.FIR_Filter(True, 0.0, 512, np.ones(512)) == (0, 0.0)
    assert messages == ["num_filter_weights must be a power of 2, e.g., 2, 4, 8, 16, 32, 64...",
                        "num_filter_weights must be less than 512"]


def test_errors_pickle_and_compare_with_the_library_table():
    error = pickle.loads(pickle.dumps(ox.Error(11)))
    assert (error.number, error.description, str(error)) == (11, "Division by zero", "error 11: Division by zero")
    assert ox.error_description(6) == "Overflow"


def test_float_faults_in_stored_results_raise_6_and_11():
    sig = made(ox.SigProcX)
    sig.Low_pass_kernal = -1  # the slow band divides by kL + 1 = 0
    sig.Data(1.0)  # the restart after a new instance
    with pytest.raises(ox.Error) as failure:
        sig.Data(1.0)
    assert failure.value.number == 11
    fft = made(ox.FFTX)
    fft.Window_Welch = True
    with pytest.raises(ox.Error) as failure:
        fft.FFT(np.ones(2), 1)  # one point: 0/0 in the window
    assert failure.value.number == 6


def test_sigprocx_members_return_the_scalars_they_write_in_order():
    sig = made(ox.SigProcX)
    sig.Alpha_Gain, sig.Beta_Gain = 0.5, 0.1
    assert sig.alpha_beta(10.0) == (0, 5.0, 1.0)
    assert sig.alpha_beta(10.0) == pytest.approx((0, 8.0, 0.9))
    assert sig.IIR_Filter(True, 2.0, 25.0, 100.0) == (0, 2.0, 2.0)  # designing passes x through
    status, low, high = sig.IIR_Filter(False, 2.0, 25.0, 100.0)
    assert status == 0 and low == pytest.approx(2.0) and low + high == pytest.approx(2.0)
    assert sig.IIR_Filter(True, 1.0, 25.0, 0.0)[0] == 11  # the error's number, not a raise
    sig.Low_pass_kernal, sig.High_pass_kernal = 1, 0
    sig.Init_Filter = False  # any assignment restarts the band split
    assert sig.Data(4.0) == (0, 0.0, 4.0, 0.0)
    assert sig.Data(2.0) == (0, 1.0, 1.0, 0.0)  # L = (1 * 0 + 2) / 2; H follows x


def test_encrypt_round_trip_and_wrong_key():
    cipher = made(ox.EncryptX)
    ok, secret = cipher.encrypt("Orvalis", "Meet me at noon.", True)
    assert ok == -1 and secret != "Meet me at noon." and len(secret) == len("Orvalis") + 16
    assert cipher.encrypt("Orvalis", secret, False) == (-1, "Meet me at noon.")
    assert cipher.encrypt("Wrong", secret, False) == (0, secret)


# --- host functions ---------------------------------------------------------------------------

class HostFailure(Exception):
    pass


def test_a_host_exception_propagates_unchanged_from_each_member_with_a_host_function():
    raised = HostFailure("from the host")

    def failing():
        raise raised

    root = made(ox.RootX)
    lsq = made(ox.LeastSqX)
    calls = [
        lambda: root.rootfind(0.0, 2.0, 1e-12, failing),
        lambda: root.minmaxfind(0.0, 2.0, 1e-10, failing),
        lambda: lsq.FitData(3, 1, np.arange(3.0), np.ones(3), np.ones(3), failing, np.ones(1), np.zeros(1)),
        lambda: ox.root(lambda x: failing(), 0, 1),
        lambda: ox.fit([1, 2, 3], [1, 2, 3], model=lambda x, a: failing()),
    ]
    for call in calls:
        with pytest.raises(HostFailure) as failure:
            call()
        assert failure.value is raised


def test_an_orvalisx_error_raised_by_a_host_function_is_the_libraries_run_time_error():
    lsq = made(ox.LeastSqX)
    co, sd = np.array([5.0]), np.zeros(1)

    def bad_model():
        lsq.yy = lsq.getcoefficients(200)  # error 9 inside the fit

    status, chi_square = lsq.FitData(3, 1, np.arange(3.0), np.ones(3), np.ones(3), bad_model, co, sd)
    assert status == -1 and co[0] == 5.0  # FitData traps it and leaves co alone
    root = made(ox.RootX)

    def reporting():
        raise ox.Error(11)

    with pytest.raises(ox.Error) as failure:
        root.rootfind(0.0, 1.0, 1e-12, reporting)  # rootfind traps nothing
    assert failure.value.number == 11


def test_host_functions_read_xx_and_report_through_yy():
    root = made(ox.RootX)
    seen = []

    def f():
        seen.append(root.xx)
        root.yy = root.xx ** 3 - 2.0

    status, x, y = root.rootfind(0.0, 2.0, 1e-13, f)
    assert status == 0 and x == pytest.approx(2 ** (1 / 3), abs=1e-12) and y == root.yy
    assert root.xx == x and len(seen) > 3
    assert root.rootfind(0.0, 2.0, 1e-12, None)[0] == -3  # no function: bad arguments
    with pytest.raises(TypeError, match="userfunc must be callable"):
        root.rootfind(0.0, 2.0, 1e-12, "f")


def test_fit_data_with_a_python_model_shares_the_thread_fit():
    lsq, other = made(ox.LeastSqX), made(ox.LeastSqX)
    x = np.linspace(0, 1, 20)
    y = 2.0 * np.exp(-1.5 * x)

    def model():
        lsq.yy = lsq.getcoefficients(0) * np.exp(-lsq.getcoefficients(1) * lsq.xx)

    co, sd = np.array([1.0, 1.0]), np.zeros(2)
    status, chi_square = lsq.FitData(20, 2, x, y, np.ones(20), model, co, sd)
    assert status == 0 and chi_square < 1e-20
    np.testing.assert_allclose(co, [2.0, 1.5], rtol=1e-9)
    assert other.getcoefficients(1) == co[1] and lsq.numcoeff == 2 and other.numcoeff == 0
