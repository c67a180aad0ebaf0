"""One rule on every face, and objects that keep their own state: the functional layer beside the program."""
import functools
import json
import math
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest
import scipy.signal

import orvalisx as ox

RNG = np.random.default_rng(25)
PROGRAM = pathlib.Path(os.environ.get("ORVALISX_BUILD_DIR", pathlib.Path(__file__).resolve().parents[2] / "build")) \
    / "bin" / "orvalisx"


# --- one rule, every face -----------------------------------------------------------------------

# (a refused call of the functional layer, its message, the same refusal by the program and its message)
REFUSED = [
    (lambda: ox.IIR(cutoff=60, rate=100), "cutoff 60: must be above 0 and below half the rate (50)",
     ["filter", "iir", "--cutoff", "60", "--rate", "100"], "--cutoff 60: must be above 0 and below half the rate (50)"),
    (lambda: ox.IIR(cutoff=-1, rate=10), "cutoff -1: must be above 0 and below half the rate (5)",
     ["filter", "iir", "--cutoff", "-1", "--rate", "10"], "--cutoff -1: must be above 0 and below half the rate (5)"),
    (lambda: ox.IIR(cutoff=0, rate=10), "cutoff 0: must be above 0 and below half the rate (5)",
     ["filter", "iir", "--cutoff", "0", "--rate", "10"], "--cutoff 0: must be above 0 and below half the rate (5)"),
    (lambda: ox.IIR(5.0, 0.0), "rate 0: must be above 0 and finite",
     ["filter", "iir", "--cutoff", "5", "--rate", "0"], "--rate 0: must be above 0 and finite"),
    (lambda: ox.IIR(5.0, float("inf")), "rate inf: must be above 0 and finite",
     ["filter", "iir", "--cutoff", "5", "--rate", "inf"], "--rate inf: must be above 0 and finite"),
    (lambda: ox.AlphaBeta(2.5, 0.2), "alpha 2.5: must be above 0 and below 2",
     ["filter", "track", "--alpha", "2.5", "--beta", "0.2"], "--alpha 2.5: must be above 0 and below 2"),
    (lambda: ox.AlphaBeta(float("nan"), 0.2), "alpha nan: must be above 0 and below 2",
     ["filter", "track", "--alpha", "nan", "--beta", "0.2"], "--alpha nan: must be above 0 and below 2"),
    (lambda: ox.AlphaBeta(0.5, 0.0), "beta 0: must be above 0 and below 2",
     ["filter", "track", "--alpha", "0.5", "--beta", "0"], "--beta 0: must be above 0 and below 2"),
    (lambda: ox.Bands(-1, 0), "low_kernel -1: must be a whole number from 0 to 2147483647",
     ["filter", "bands", "--low-kernel", "-1"], "--low-kernel -1: must be a whole number from 0 to 2147483647"),
    (lambda: ox.FIR(np.ones(3)), "weights holds 3 weights: must hold a power of 2 from 1 to 256",
     ["filter", "fir", "--weights", "w3.txt"], "--weights w3.txt holds 3 weights: must hold a power of 2 from 1 to 256"),
    (lambda: ox.root(np.cos, 0, 3, xacc=np.inf), "xacc inf: must be 0 or more and finite",
     ["root", "--f", "cos(x)", "--from", "0", "--to", "3", "--xacc", "inf"], "--xacc inf: must be 0 or more and finite"),
    (lambda: ox.extremum(np.sin, 0, 3, xacc=-1), "xacc -1: must be 0 or more and finite",
     ["extremum", "--f", "sin(x)", "--from", "0", "--to", "3", "--xacc", "-1"], "--xacc -1: must be 0 or more and finite"),
    (lambda: ox.root(np.cos, np.nan, 3), "a nan: must be finite",
     ["root", "--f", "cos(x)", "--from", "nan", "--to", "3"], "--from nan: must be finite"),
    (lambda: ox.extremum(np.sin, 0, -np.inf), "b -inf: must be finite",
     ["extremum", "--f", "sin(x)", "--from", "0", "--to", "-inf"], "--to -inf: must be finite"),
    (lambda: ox.fit([0, 1, 2], [1, 2, 3], degree=1, sigma=[1, 0, 1]), "sigma[1] 0: must be above 0 and finite",
     ["fit", "--degree", "1"], "line 2: sigma 0: must be above 0 and finite"),
    (lambda: ox.fit([0, 1, 2], [1, 2, 3], degree=100), "degree 100: must be a whole number from 0 to 99",
     ["fit", "--degree", "100"], "--degree 100: must be a whole number from 0 to 99"),
    (lambda: ox.Spline([0, 1, 1], [0, 1, 2]), "x[2] 1: must be above the abscissa before it (1)",
     ["interp", "--points", "p.txt", "--method", "spline"], "p.txt, line 3: x 1: must be above the abscissa before it (1)"),
    (lambda: ox.interpolate([], [], 0.5), "x holds 0 points: must hold 1 to 2147483647",
     ["interp", "--points", "none.txt"], "--points none.txt holds 0 points: must hold 1 to 2147483647"),
]
FIT_INPUT = "0 1 1\n1 2 0\n2 3 1\n"


def words(message):
    """What a refusal says of the value, without the argument's name: from the value on."""
    return message.split(" ", 1)[1] if message.split(":")[0].count(" ") else message


@pytest.mark.parametrize("call,message,args,program_message", REFUSED)
def test_the_functional_layer_refuses_what_the_program_refuses_in_the_same_words(call, message, args,
                                                                                    program_message, tmp_path):
    with pytest.raises(ValueError) as refused:
        call()
    assert str(refused.value) == message
    (tmp_path / "w3.txt").write_text("1\n2\n3\n")
    (tmp_path / "p.txt").write_text("0 0\n1 1\n1 2\n")
    (tmp_path / "none.txt").write_text("# no points\n")
    done = subprocess.run([str(PROGRAM)] + args, input=FIT_INPUT if args[0] == "fit" else "1\n", cwd=tmp_path,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 2, done.stderr
    assert program_message in done.stderr
    # Only the argument's name differs between the faces.
    assert program_message.split(": ", 1)[-1].split(" ", 1)[-1] in message


@pytest.mark.parametrize("call,error,message", [
    (lambda: ox.Bands(2**31, 0), ValueError, "low_kernel 2147483648: must be a whole number from 0 to 2147483647"),
    (lambda: ox.Bands(0, 2**80), ValueError, "high_kernel 1.2089258196146292e+24: must be a whole number"),
    (lambda: ox.Bands(1.5, 0), TypeError, "low_kernel must be an int, not float"),
    (lambda: ox.Bands(10**400, 0), ValueError, "low_kernel inf: must be a whole number from 0 to 2147483647"),
    (lambda: ox.IIR(10**400, 100), ValueError, "cutoff inf: must be above 0 and below half the rate (50)"),
    (lambda: ox.AlphaBeta(0.5, -10**400), ValueError, "beta -inf: must be above 0 and below 2"),
    (lambda: ox.root(abs, 10**400, 1), ValueError, "a inf: must be finite"),
    (lambda: ox.extremum(abs, 0, -10**400), ValueError, "b -inf: must be finite"),
    (lambda: ox.IIR("5", 100), TypeError, "cutoff must be a real number, not str"),
    (lambda: ox.AlphaBeta(0.5, 1j), TypeError, "beta must be a real number, not complex"),
    (lambda: ox.root(np.cos, "0", 1), TypeError, "a must be a real number, not str"),
    (lambda: ox.root(np.cos, [0], 1), TypeError, "a must be a real number, not list"),
    (lambda: ox.fft(np.ones(4), n=(2**31 - 1) // 2 + 1), ValueError, "n must be between 1 and 1073741823, not 1073741824"),
    (lambda: ox.extremum(np.cos, 0, None), TypeError, "b must be a real number, not NoneType"),
    (lambda: ox.root(0, 0, 1), TypeError, "f must be callable"),
    (lambda: ox.FIR(np.ones((2, 2))), ValueError, r"weights must be one-dimensional"),
    (lambda: ox.FIR(np.ones(512)), ValueError, "weights holds 512 weights: must hold a power of 2 from 1 to 256"),
    (lambda: ox.kalman_step(np.zeros(1), [[1.0]], np.ones(21), [[1.0]], np.ones((21, 1)), [[0.0]], np.eye(21)),
     ValueError, "z holds 21 measurements: must hold at most 20"),
])
def test_refusals_name_the_argument(call, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)").replace("+", r"\+")):
        call()


def test_the_edges_of_the_ranges_are_accepted():
    x = RNG.standard_normal(50)
    for make in (lambda: ox.IIR(24.999, 50.0), lambda: ox.IIR(1e-9, 50.0), lambda: ox.AlphaBeta(1.999, 1e-9),
                 lambda: ox.Bands(0, 2**31 - 1), lambda: ox.FIR(np.ones(256)), lambda: ox.FIR(np.ones(1))):
        outputs = make()(x)
        assert all(np.all(np.isfinite(o)) for o in (outputs if isinstance(outputs, tuple) else (outputs,)))
    ox.kalman_step(np.zeros(1), [[1.0]], np.ones(20), [[1.0]], np.ones((20, 1)), [[0.0]], np.eye(20))
    assert ox.root(lambda t: t - 0.5, 0, 1, xacc=0)[0] == 0.5


def test_the_controls_keep_the_member_behaviour():
    sig = ox.SigProcX()
    sig.InitNew()
    sig.Alpha_Gain, sig.Beta_Gain = 2.5, 0.2  # any real, as the member takes it
    assert sig.alpha_beta(1.0) == (0, 2.5, 0.2)
    assert sig.IIR_Filter(True, 1.0, 60.0, 100.0) == (0, 1.0, 1.0)
    fit = ox.LeastSqX()
    fit.InitNew()
    co, sd = np.zeros(2), np.zeros(2)
    x = np.arange(4.0)
    # A sigma not above 0 counts as 1 in FitData: the same fit as with sigma 1 there.
    status, chi_square = fit.FitData(4, 2, x, 2 * x + 1 + [0, 0.1, 0, -0.1], np.array([1, 0, -3, 1.0]), None, co, sd)
    reference = ox.fit(x, 2 * x + 1 + [0, 0.1, 0, -0.1], degree=1, absolute_sigma=True)
    assert status == 0 and chi_square == reference.chi_square
    np.testing.assert_array_equal(co, reference.coefficients)
    np.testing.assert_array_equal(sd, reference.stddev)


@pytest.mark.parametrize("member,result,args", [
    ("rootfind", lambda: ox.root(lambda t: 1 / (t - 0.3), 0, 1)[2], ["root", "--f", "1/(x-0.3)", "--from", "0", "--to", "1"]),
    ("rootfind", lambda: ox.root(math.cos, 0, 3)[2], ["root", "--f", "cos(x)", "--from", "0", "--to", "3"]),
    ("minmaxfind", lambda: ox.extremum(lambda t: -(t - 1) ** 2, 0, 3)[2],
     ["extremum", "--f", "-(x-1)^2", "--from", "0", "--to", "3"]),
    ("minmaxfind", lambda: ox.extremum(lambda t: t, 0, 3)[2], ["extremum", "--f", "x", "--from", "0", "--to", "3"]),
    ("FitData", lambda: ox.fit([0, 1, 2], [1, 2, 4], degree=1).status, ["fit", "--degree", "1"]),
])
def test_statuses_read_alike_on_every_face(member, result, args):
    status = result()
    done = subprocess.run([str(PROGRAM)] + args + ["--json"], input="0 1\n1 2\n2 4\n", capture_output=True, text=True,
                          timeout=60)
    report = json.loads(done.stdout)
    assert report["status"] == status
    assert report["status_text"] == ox.status_description(member, status) != "unknown status"


def test_a_fit_out_of_evaluations_reports_its_best_point_alike_on_every_face():
    # A Kestrum whose fit runs out of evaluations at once, leaving the start a = 1.5 with deviation 1.
    library = PROGRAM.parents[1] / "tests" / "fakes" / "libfake_kestrum_ls_func3_out_of_evaluations.so"
    env = dict(os.environ, ORVALISX_KESTRUM=str(library))
    script = ("import json, numpy as np, orvalisx as ox; r = ox.fit([0, 1, 2], [0, 2, 4], model=lambda x, a: a * x, "
              "start=[1.5]); print(json.dumps([r.status, r.stddev.tolist(), r.stddev_scaled, "
              "bool(np.isfinite(r.covariance).all())]))")
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=60)
    status, stddev, scaled, covariance_finite = json.loads(done.stdout)
    program = subprocess.run([str(PROGRAM), "fit", "--model", "a*x", "--start", "a=1.5", "--json"], env=env,
                             input="0 0\n1 2\n2 4\n", capture_output=True, text=True, timeout=60)
    report = json.loads(program.stdout)
    assert status == report["status"] == -5
    assert scaled and covariance_finite
    assert stddev == [report["coefficients"][0]["stddev"]] == pytest.approx([math.sqrt(1.25 / 2)], rel=1e-15)


LIMITS = ox._orvalisx._limits


@pytest.mark.parametrize("where,phrase", [
    ("FIR", f"a power of 2 from 1 to {LIMITS['fir_weights']}"),
    ("Bands", f"whole numbers from 0 to {LIMITS['long']}"),
    ("kalman_step", f"(m <= {LIMITS['kalman_measurements']})"),
    ("README", f"other than 1, 2, 4, ... {LIMITS['fir_weights']},"),
    ("README", f"above {LIMITS['fit_coefficients'] - 1} or more than {LIMITS['fit_coefficients']} parameters"),
    ("README", f"more than {LIMITS['kalman_measurements']} Kalman"),
    ("SigProcX.FIR_Filter", f"(a power of 2 up to {LIMITS['fir_weights']};"),
    ("LeastSqX.getcoefficients", f"error 9 outside -1..{LIMITS['fit_coefficients'] - 1}."),
])
def test_the_docs_state_the_librarys_limits(where, phrase, source_dir):
    if where == "README":
        text = (source_dir / "README.md").read_text()
    else:
        text = functools.reduce(getattr, where.split("."), ox).__doc__
    assert phrase in " ".join(text.split())


def test_the_limits_are_those_the_faces_enforce():
    """The refusals begin just past each published limit."""
    before = ox.max_threads()
    try:
        ox.set_max_threads(10**6)
        threads = ox.max_threads()  # the most threads a call may use
    finally:
        ox.set_max_threads(before)
    assert f"(1 to {threads})" in ox.max_threads.__doc__
    most = LIMITS["fit_coefficients"]
    ox.fit(np.arange(most + 1.0), np.arange(most + 1.0), degree=most - 1)
    with pytest.raises(ValueError, match=f"from 0 to {most - 1}"):
        ox.fit(np.arange(most + 1.0), np.arange(most + 1.0), degree=most)
    ox.FIR(np.ones(LIMITS["fir_weights"]))
    with pytest.raises(ValueError, match=f"from 1 to {LIMITS['fir_weights']}"):
        ox.FIR(np.ones(2 * LIMITS["fir_weights"]))
    with ox.set_workers(LIMITS["long"] + 1):  # beyond a Long: taken as the most a Long holds, not refused
        assert ox.get_workers() >= 1


def test_status_descriptions_name_their_member():
    assert ox.status_description("FitData", -3) == "fewer points than coefficients"
    assert ox.status_description("minmaxfind", 0) == "unknown status"
    with pytest.raises(ValueError, match="member must be 'rootfind', 'minmaxfind' or 'FitData', not 'root'"):
        ox.status_description("root", 0)
    with pytest.raises(TypeError, match="status must be an int"):
        ox.status_description("rootfind", 0.0)


# --- objects that keep their own state ------------------------------------------------------------

WEIGHTS = np.random.default_rng(8).standard_normal(8)
FACTORIES = {
    "IIR": lambda: ox.IIR(3.0, 100.0),
    "FIR": lambda: ox.FIR(WEIGHTS),
    "Bands": lambda: ox.Bands(20, 3),
    "Bands of other lengths": lambda: ox.Bands(2, 7),
    "AlphaBeta": lambda: ox.AlphaBeta(0.5, 0.1),
}
# Pieces of 1, 36, 1 (a single sample, not an array), 162 and 200 samples.
CUTS = [(0, 1), (1, 37), (37, None), (38, 200), (200, 400)]


def outputs_of(result):
    """A call's outputs as a list of 1-D arrays (one sample gives floats)."""
    return [np.atleast_1d(r) for r in (result if isinstance(result, tuple) else (result,))]


def joined(pieces):
    return [np.concatenate(parts) for parts in zip(*pieces)]


@pytest.mark.parametrize("first", FACTORIES)
@pytest.mark.parametrize("second", FACTORIES)
def test_two_objects_in_turn_on_one_thread_give_what_each_gives_alone(first, second):
    x, y = RNG.standard_normal(400).cumsum(), RNG.standard_normal(400).cumsum()
    alone = outputs_of(FACTORIES[first]()(x)), outputs_of(FACTORIES[second]()(y))
    alone_host = band_split_host()  # a host's SigProcX on the thread's band split, alone
    host_steps = [alone_host(k) for k in range(len(CUTS))]
    a, b = FACTORIES[first](), FACTORIES[second]()
    host = band_split_host()  # and the same host again, running between the objects' calls
    pieces_a, pieces_b = [], []
    for k, (start, end) in enumerate(CUTS):
        piece = float(x[start]) if end is None else x[start:end]
        pieces_a.append(outputs_of(a(piece)))
        piece = float(y[start]) if end is None else y[start:end]
        pieces_b.append(outputs_of(b(piece)))
        assert host(k) == host_steps[k]
    for expected, got in ((alone[0], joined(pieces_a)), (alone[1], joined(pieces_b))):
        for e, g in zip(expected, got):
            np.testing.assert_array_equal(g, e)


def band_split_host():
    """A host's new SigProcX (which restarts the thread's split): a function of a sample giving its Data."""
    host = ox.SigProcX()
    host.InitNew()
    host.Low_pass_kernal, host.High_pass_kernal = 5, 1
    return lambda sample: host.Data(float(sample))


def smoother(length, x, start):
    """(length * level + x) / (length + 1) over x from the level start, as scipy.signal.lfilter runs it."""
    keep = length / (length + 1)
    return scipy.signal.lfilter([1 - keep], [1, -keep], x, zi=[keep * start])[0]


def test_bands_match_two_smoothers_by_lfilter_even_with_another_object_in_between():
    x = RNG.standard_normal(1000).cumsum()
    bands, other = ox.Bands(30, 3), ox.Bands(4, 0)
    pieces = []
    for start in range(0, 1000, 250):
        pieces.append(bands(x[start:start + 250]))
        other(x[::-1][start:start + 250])
    low, mid, high = joined(pieces)
    # The first sample restarts the split: the slow level from 0, the fast one from the sample.
    slow = np.r_[0.0, smoother(30, x[1:], 0.0)]
    fast = np.r_[x[0], smoother(3, x[1:], x[0])]
    np.testing.assert_allclose(low, slow, rtol=1e-12, atol=1e-12)
    np.testing.assert_allclose(mid, fast - slow, rtol=1e-12, atol=1e-11)
    np.testing.assert_allclose(high, x - fast, rtol=1e-12, atol=1e-11)


def test_making_filter_objects_leaves_the_threads_band_split_alone():
    host = ox.SigProcX()
    host.InitNew()
    host.Low_pass_kernal = 3
    assert host.Data(8.0) == (0, 0.0, 8.0, 0.0)  # the restart of a new instance
    for make in FACTORIES.values():
        make()(np.ones(5))
    assert host.Data(4.0) == (0, 1.0, 3.0, 0.0)  # continues: L = (3 * 0 + 4) / 4, H follows x
