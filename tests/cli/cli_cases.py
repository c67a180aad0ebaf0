#!/usr/bin/env python3
"""End-to-end cases of the orvalisx program: cli_cases.py PROGRAM CASE, or --list."""
import math
import os
import subprocess
import sys
import tempfile

PROGRAM = None


def run(args, stdin="", env=None, files=None):
    """Runs the program in a fresh directory holding files; returns (status, stdout, stderr)."""
    environment = dict(os.environ)
    environment.pop("ORVALISX_KEY", None)
    environment.update(env or {})
    with tempfile.TemporaryDirectory() as directory:
        for name, text in (files or {}).items():
            with open(os.path.join(directory, name), "w", encoding="utf-8", newline="") as file:
                file.write(text)
        done = subprocess.run([PROGRAM] + args, input=stdin.encode("utf-8"), capture_output=True,
                              cwd=directory, env=environment, timeout=60)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def expect(condition, what, *shown):
    if not condition:
        raise AssertionError(what + "".join("\n--- " + repr(s) for s in shown))


def expect_output(args, stdin, wanted, **kw):
    status, out, err = run(args, stdin, **kw)
    expect(status == 0, f"exit status {status}", err)
    expect(out == wanted, "unexpected output", out, wanted)


def expect_failure(args, stdin, status_wanted, message, **kw):
    """A failure: the status, a message on stderr, and nothing on stdout."""
    status, out, err = run(args, stdin, **kw)
    expect(status == status_wanted, f"exit status {status}, wanted {status_wanted}", err)
    expect(message in err, f"stderr lacks {message!r}", err)
    expect(out == "", "output written before the error", out)


def fields(out):
    """The output's 'name value ...' lines as a dict of value lists."""
    return {line.split()[0]: line.split()[1:] for line in out.splitlines() if line.strip()}


# ---- fft / ifft -------------------------------------------------------------------------------

def dft(points, sign):
    n = len(points)
    return [sum(p * complex(math.cos(sign * 2 * math.pi * j * k / n), math.sin(sign * 2 * math.pi * j * k / n))
                for j, p in enumerate(points)) for k in range(n)]


def close(got_rows, wanted, tolerance=1e-12):
    return len(got_rows) == len(wanted) and all(
        abs(complex(*row) - w) <= tolerance * max(1, abs(w)) for row, w in zip(got_rows, wanted))


def fft_transforms():
    # Seven points (not a power of 2), two columns, against the transform's definition.
    points = [complex(1.5, 0), complex(-2, 1), complex(0.25, -3), complex(4, 0.5), complex(0, 0),
              complex(-1, -1), complex(2.5, 2)]
    text = "".join(f"{p.real} {p.imag}\n" for p in points)
    status, out, err = run(["fft"], text)
    expect(status == 0 and close(numbers(out), dft(points, -1)), "fft differs from the DFT", out, err)
    # The inverse is unscaled (n times the input after fft) unless --scale.
    status, spectrum, _ = run(["fft"], text)
    status, out, _ = run(["ifft"], spectrum)
    expect(close(numbers(out), [7 * p for p in points]), "ifft is not n times the input", out)
    status, out, _ = run(["ifft", "--scale"], spectrum)
    expect(close(numbers(out), points), "ifft --scale does not restore the input", out)
    # One real column; the Welch window weights 1 - ((i - h) / h)^2 with h = (n - 1) / 2.
    real = [3, 1, 4, 1, 5]
    weights = [1 - ((i - 2) / 2) ** 2 for i in range(5)]
    status, out, _ = run(["fft", "--welch"], "\n".join(map(str, real)) + "\n")
    expect(close(numbers(out), dft([w * r for w, r in zip(weights, real)], -1)), "windowed fft differs", out)


def fft_failures():
    # A component's run-time error: the window of one point divides 0 by 0; nothing is printed.
    expect_failure(["fft", "--welch"], "1\n", 1, "error 6: Overflow")
    expect_failure(["fft"], "1 2 3\n", 2, "line 1: 3 columns where 1 or 2 are expected")
    expect_failure(["ifft"], "1 0\n2 i\n", 2, "standard input, line 2, column 2: 'i' is not a number")


def fft_wisdom():
    # The wisdom written for a length is FFTW's text; transforms read it, and a bad file does not fail them.
    status, wisdom, err = run(["fft-wisdom", "7", "12"])
    expect(status == 0 and wisdom.startswith("(fftw-3") and wisdom.rstrip().endswith(")"), "no wisdom", wisdom, err)
    points = [complex(k % 3, -k) for k in range(12)]
    text = "".join(f"{p.real} {p.imag}\n" for p in points)
    for contents in [wisdom, "(fftw-3 not wisdom at all", ""]:
        status, out, err = run(["fft"], text, env={"ORVALISX_FFTW_WISDOM": "w.txt"}, files={"w.txt": contents})
        expect(status == 0 and close(numbers(out), dft(points, -1)), "fft with a wisdom file", contents[:40], out, err)
    expect_failure(["fft-wisdom", "0"], "", 2, "not in range")
    # A full disk, for the file and for standard output.
    expect_failure(["fft-wisdom", "8", "-o", "/dev/full"], "", 1, "No space left on device")
    with open("/dev/full", "w") as full:
        done = subprocess.run([PROGRAM, "fft-wisdom", "8"], stdout=full, stderr=subprocess.PIPE, timeout=60)
    expect(done.returncode == 1 and b"No space left on device" in done.stderr, "write error unreported", done.stderr)


# ---- sort -------------------------------------------------------------------------------------

def sort_vectors():
    # Vectors in a column or on one line, NaN keeping its place, ties and order of the four types.
    table = [
        (["sort"], "3\n1\n2\n", "1\n2\n3\n"),
        (["sort", "--desc"], "# comment\n3\n\n1 # trailing\n2\n", "3\n2\n1\n"),
        (["sort"], "3, 1, 2\n", "1 2 3\n"),
        (["sort"], "3\nnan\n2\n1\n", "3\nnan\n1\n2\n"),
        (["sort", "--desc"], "3\nnan\n2\n1\n", "2\n1\nnan\n3\n"),
        (["sort", "--type", "integer"], "-32768\n32767\n0\n", "-32768\n0\n32767\n"),
        (["sort", "--type", "long", "--desc"], "+5\n-2147483648\n2147483647\n", "2147483647\n5\n-2147483648\n"),
        (["sort", "--type", "single"], "0.1\n-1e30\n", "-1e+30\n0.1\n"),
        (["sort"], "0.1\n1e-320\n-0\n", "-0\n1e-320\n0.1\n"),
        (["sort"], "", ""),
    ]
    for args, stdin, wanted in table:
        expect_output(args, stdin, wanted)


def sort_tables():
    rows = "2,10\n1,20\n2,30\n"
    expect_output(["sort", "--type", "long"], rows, "1 20\n2 10\n2 30\n")
    expect_output(["sort", "--type", "long", "--desc"], rows, "2 30\n2 10\n1 20\n")
    expect_output(["sort", "--column", "2", "--desc"], rows, "2 30\n1 20\n2 10\n")
    expect_output(["sort", "-k", "2", "table.csv"], "", "2 10\n1 20\n2 30\n", files={"table.csv": rows})


def sort_bad_input():
    expect_failure(["sort", "data.txt"], "", 2, "data.txt, line 3, column 2: 'x1' is not a number",
                   files={"data.txt": "# header\n1 2\n3 x1\n"})
    expect_failure(["sort", "--type", "integer"], "1\n70000\n", 2,
                   "standard input, line 2, column 1: '70000' is not an integer")
    expect_failure(["sort"], "1 2\n3\n", 2, "line 2: 1 columns where the first row has 2")
    expect_failure(["sort", "--column", "3"], "1 2\n3 4\n", 2, "--column 3")
    expect_failure(["sort", "missing.txt"], "", 2, "cannot open 'missing.txt'")
    expect_failure(["sort", "--type", "complex"], "1\n", 2, "--type")
    expect_failure(["sort", "--no-such-option"], "1\n", 2, "no-such-option")


# ---- encrypt / decrypt ------------------------------------------------------------------------

def cipher_round_trip():
    text = "Meet me at the old mill, café at noon.\nSecond line\n"
    key = {"ORVALISX_KEY": "Orvalis"}
    status, cipher, err = run(["encrypt"], text, env=key)
    expect(status == 0, "encrypt failed", err)
    # The enciphered key stands in front: one character per key character, one per text character.
    expect(len(cipher) == len("Orvalis") + len(text) and text not in cipher, "not a cipher text", cipher)
    expect_output(["decrypt"], cipher, text, env=key)
    # The same key from a file (first line only) gives the same cipher text.
    expect_output(["encrypt", "--key-file", "key.txt"], text, cipher, files={"key.txt": "Orvalis\nignored\n"})


def cipher_refusals():
    status, cipher, _ = run(["encrypt"], "some text", env={"ORVALISX_KEY": "right"})
    expect(status == 0, "encrypt failed")
    expect_failure(["decrypt"], cipher, 1, "wrong key", env={"ORVALISX_KEY": "wrong"})
    expect_failure(["encrypt"], "text", 2, "no key: set ORVALISX_KEY")
    expect_failure(["encrypt"], "text", 2, "the key is empty", env={"ORVALISX_KEY": ""})
    expect_failure(["encrypt"], "snow \u2603", 1, "outside code page 1252", env={"ORVALISX_KEY": "k"})
    # The key is not an option: giving it on the command line is refused.
    expect_failure(["encrypt", "--key", "secret"], "text", 2, "--key")


# ---- fit --------------------------------------------------------------------------------------

def fit_polynomial():
    # A straight line through five points with sigma 1: the closed-form least-squares line.
    xs, ys = [0, 1, 2, 3, 4], [1, 3.1, 4.9, 7.2, 8.8]
    n, sx, sy = len(xs), sum(xs), sum(ys)
    sxx, sxy = sum(x * x for x in xs), sum(x * y for x, y in zip(xs, ys))
    slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
    intercept = (sy - slope * sx) / n
    chi = sum((y - intercept - slope * x) ** 2 for x, y in zip(xs, ys))
    status, out, err = run(["fit", "--degree", "1"], "".join(f"{x}, {y}\n" for x, y in zip(xs, ys)))
    found = fields(out)
    expect(status == 0 and found["status"][0] == "0", "fit failed", out, err)
    expect(abs(float(found["c0"][0]) - intercept) < 1e-12 and abs(float(found["c1"][0]) - slope) < 1e-12,
           "wrong line", out)
    # Deviations for sigma 1: sqrt(sxx / D) and sqrt(n / D).
    D = n * sxx - sx * sx
    expect(abs(float(found["c0"][2]) - math.sqrt(sxx / D)) < 1e-12, "wrong deviation of c0", out)
    expect(abs(float(found["chi-square"][0]) - chi) < 1e-12, "wrong chi-square", out)
    expect(abs(float(found["reduced"][1]) - chi / 3) < 1e-12 and "(3 degrees" in out, "wrong reduced chi-square", out)
    expect("no sigma column" in out, "the sigma-1 note is missing", out)


def fit_model_json():
    # Exact data of a*exp(-b*x) with sigma 0.1: the fit recovers a and b; --json is machine-readable.
    import json
    data = "".join(f"{x / 2} {2 * math.exp(-0.5 * x / 2)!r} 0.1\n" for x in range(10))
    status, out, err = run(["fit", "--model", "a*exp(-b*x)", "--start", "a=1, b=0.1", "--json"], data)
    expect(status == 0, "fit failed", out, err)
    report = json.loads(out)
    value = {c["name"]: c["value"] for c in report["coefficients"]}
    expect(abs(value["a"] - 2) < 1e-9 and abs(value["b"] - 0.5) < 1e-9, "wrong parameters", out)
    expect(report["status"] == 0 and report["degrees_of_freedom"] == 8 and report["chi_square"] < 1e-12, "report", out)


def fit_failures():
    line = "0 1\n1 2\n2 3\n"
    expect_failure(["fit", "--degree", "3"], "0 1\n1 2\n", 1, "status -3 (fewer points than coefficients)")
    expect_failure(["fit", "--model", "a*x + q", "--start", "a=1"], line, 2, 'Unexpected token "q"')
    expect_failure(["fit", "--model", "a*x", "--start", "a=one"], line, 2, "--start: 'a=one' is not name=number")
    expect_failure(["fit", "--model", "a*x"], line, 2, "--model needs --start")
    expect_failure(["fit"], line, 2, "name the model")
    expect_failure(["fit", "--degree", "1", "--model", "a*x", "--start", "a=1"], line, 2, "excludes")
    expect_failure(["fit", "--degree", "1", "d.txt"], "", 2, "d.txt, line 2, column 4: 'x' is not a number",
                   files={"d.txt": "0 1\n1 2,5,x\n"})
    expect_failure(["fit", "--degree", "1"], "1\n2\n", 2, "1 columns where 2 or 3 are expected")


# ---- root / extremum --------------------------------------------------------------------------

def root_and_extremum():
    status, out, err = run(["root", "--f", "x^2 - 2", "--from", "0", "--to", "2", "--xacc", "1e-13"])
    expect(status == 0, "root failed", err)
    found = fields(out)
    expect(abs(float(found["x"][0]) - math.sqrt(2)) <= 1e-13 and found["status"][0] == "0", "wrong root", out)
    expect(abs(float(found["f(x)"][0])) < 1e-12, "f(x) is not the value at x", out)

    status, out, err = run(["extremum", "--f", "(x-1)^2 + 3", "--from", "-2", "--to", "5", "--xacc", "1e-9"])
    found = fields(out)
    expect(status == 0 and found["status"][0] == "1", "no minimum", out, err)
    expect(abs(float(found["x"][0]) - 1) < 1e-6 and abs(float(found["f(x)"][0]) - 3) < 1e-12, "wrong minimum", out)

    status, out, _ = run(["extremum", "--f", "-(x+0.5)^2", "--from", "-2", "--to", "5"])
    expect(status == 0 and fields(out)["status"][0] == "2", "no maximum", out)


def root_failures():
    # A search that finds nothing prints its status and exits 1.
    status, out, err = run(["root", "--f", "x^2 + 1", "--from", "0", "--to", "2"])
    expect(status == 1 and fields(out)["status"][0] == "-1", "status -1 expected", out, err)
    expect_failure(["root", "--f", "x^2 + y", "--from", "0", "--to", "1"], "", 2, 'Unexpected token "y"')
    expect_failure(["root", "--f", "x", "--from", "zero", "--to", "1"], "", 2, "--from")
    expect_failure(["root", "--f", "x", "--to", "1"], "", 2, "--from is required")
    # A component's run-time error: the companion library cannot be found.
    expect_failure(["root", "--f", "x", "--from", "-1", "--to", "1"], "", 1, "error 53: File not found",
                   env={"ORVALISX_KESTRUM": "/nonexistent/libkestrum.so"})


# ---- filter / interp -------------------------------------------------------------------------

def numbers(out):
    return [[float(v) for v in line.split()] for line in out.splitlines()]


def filters():
    # The tracker's first steps from a new instance with gains 0.5 and 0.1: (5, 1), then (8, 0.9).
    expect_output(["filter", "track", "--alpha", "0.5", "--beta", "0.1"], "10\n10\n", "5 1\n8 0.9\n")
    # The band split restarts on a new instance: low 0, middle x, high 0; the bands add up to x.
    status, out, _ = run(["filter", "bands", "--low-kernel", "3", "--high-kernel", "1"], "4\n8\n-2\n")
    rows = numbers(out)
    expect(status == 0 and rows[0] == [0, 4, 0], "band split did not restart", out)
    expect(all(abs(sum(r) - x) < 1e-12 for r, x in zip(rows, [4, 8, -2])), "bands do not add up", out)
    # The low-pass passes the first sample through and settles at a constant input.
    status, out, _ = run(["filter", "iir", "--cutoff", "2", "--rate", "50"], "3\n" * 200)
    rows = numbers(out)
    expect(status == 0 and rows[0] == [3, 3] and abs(rows[-1][0] - 3) < 1e-9, "low-pass wrong", out[:200])
    # An FIR filter of n = 4 weights is silent for 7 samples; unit weights give twice a constant input.
    status, out, _ = run(["filter", "fir", "--weights", "w.txt"], "1.5\n" * 9, files={"w.txt": "1\n1\n1\n1\n"})
    expect(status == 0 and out == "0\n" * 7 + "3\n3\n", "FIR output wrong", out)


def filter_failures():
    # A component's error: a sampling frequency of 0 divides by zero when the filter is designed.
    status, out, err = run(["filter", "iir", "--cutoff", "1", "--rate", "0"], "1\n2\n")
    expect(status == 1 and "error 11: Division by zero" in err and out == "", "error 11 expected", out, err)
    expect_failure(["filter", "fir", "--weights", "w.txt"], "1\n", 2, "num_filter_weights must be a power of 2",
                   files={"w.txt": "1 2 3\n"})
    # A bad sample after good ones: the good lines are already out, the bad one is named.
    status, out, err = run(["filter", "track", "--alpha", "1", "--beta", "1"], "1\n2\nthree\n")
    expect(status == 2 and out == "1 1\n2 1\n" and "line 3, column 1: 'three'" in err, "bad sample", out, err)
    expect_failure(["filter", "unknown"], "", 2, "A subcommand is required")


def filter_streams():
    """Each output line appears while the input is still open, as behind tail -f: from standard
    input, and from a named pipe given as the file (which no flush of standard input covers)."""
    import select
    with tempfile.TemporaryDirectory() as directory:
        fifo = os.path.join(directory, "samples")
        os.mkfifo(fifo)
        for file_args in ([], [fifo]):
            process = subprocess.Popen([PROGRAM, "filter", "track", "--alpha", "1", "--beta", "1"] + file_args,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            try:
                writer = open(fifo, "wb") if file_args else process.stdin
                for sample, wanted in [("4", b"4 4\n"), ("6", b"6 2\n"), ("5", b"5 -1\n")]:
                    writer.write(sample.encode() + b"\n")
                    writer.flush()
                    ready, _, _ = select.select([process.stdout], [], [], 20)
                    expect(bool(ready), f"no output for sample {sample} while the input is open {file_args}")
                    line = process.stdout.readline()
                    expect(line == wanted, "unexpected line", line, wanted)
                writer.close()
                process.stdin.close()
                expect(process.wait(timeout=20) == 0, "filter did not end with its input")
            finally:
                process.kill()


def interpolation():
    points = {"p.txt": "# x y\n0 0\n1 1\n2 4\n3 9\n"}
    # Parabolas through neighbours reproduce a parabola, also outside the points.
    expect_output(["interp", "--points", "p.txt"], "1.5\n-1\n4\n", "1.5 2.25\n-1 1\n4 16\n", files=points)
    # The natural spline through points on a line stays on the line.
    status, out, _ = run(["interp", "--points", "l.txt", "--method", "spline"], "0.5\n2.25\n",
                         files={"l.txt": "0 1\n1 3\n2 5\n3 7\n"})
    expect(status == 0 and all(abs(y - (2 * x + 1)) < 1e-12 for x, y in numbers(out)), "spline off the line", out)
    expect_failure(["interp", "--points", "p.txt"], "1\n", 2, "p.txt, line 2: the abscissae must increase",
                   files={"p.txt": "0 0\n0 1\n"})
    expect_failure(["interp", "--points", "p.txt", "--method", "cubic"], "1\n", 2, "--method", files=points)


# ---- kalman -----------------------------------------------------------------------------------

SCALAR_MODEL = '{"Phi": [[1]], "H": [[1]], "Q": [[0]], "R": [[1]], "x0": [0], "P0": [[1]]}'


def kalman():
    # One state, one measurement: z = 2 gives K = 0.5, x = 1, P = 0.5; the next step starts from there.
    status, out, _ = run(["kalman", "--model", "m.json", "--cov"], "2\n2\n", files={"m.json": SCALAR_MODEL})
    rows = numbers(out)
    expect(status == 0 and rows[0] == [1, 0.5], "first step wrong", out)
    expect(abs(rows[1][0] - 4 / 3) < 1e-15 and abs(rows[1][1] - 1 / 3) < 1e-15, "second step wrong", out)
    # Two states (position, speed) against the filter equations written out here.
    model = {"Phi": [[1, 1], [0, 1]], "H": [[1, 0]], "Q": [[0.01, 0], [0, 0.02]], "R": [[0.5]],
             "x0": [0, 0], "P0": [[10, 0], [0, 10]]}
    measurements = [1.1, 2.3, 2.9, 4.2, 5.0]
    import json
    status, out, err = run(["kalman", "--model", "m.json"], "\n".join(map(str, measurements)) + "\n",
                           files={"m.json": json.dumps(model)})
    expect(status == 0, "kalman failed", err)

    def mul(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(len(b))) for j in range(len(b[0]))] for i in range(len(a))]

    def t(a):
        return [list(row) for row in zip(*a)]

    Phi, H, Q, R = model["Phi"], model["H"], model["Q"], model["R"]
    x, P = [[v] for v in model["x0"]], model["P0"]
    for z, got in zip(measurements, numbers(out)):
        P = [[p + q for p, q in zip(rp, rq)] for rp, rq in zip(mul(mul(Phi, P), t(Phi)), Q)]
        x = mul(Phi, x)
        S = mul(mul(H, P), t(H))[0][0] + R[0][0]  # one measurement: the inverse is 1 / S
        K = [[row[0] / S] for row in mul(P, t(H))]
        KH = mul(K, H)
        P = mul([[(i == j) - KH[i][j] for j in range(2)] for i in range(2)], P)
        innovation = z - mul(H, x)[0][0]
        x = [[x[i][0] + K[i][0] * innovation] for i in range(2)]
        expect(all(abs(g - w[0]) <= 1e-12 * max(1, abs(w[0])) for g, w in zip(got, x)), "state differs", got, x)


def kalman_failures():
    expect_failure(["kalman", "--model", "m.json"], "1\n", 2, 'm.json: "R" must have 1 numbers in each row',
                   files={"m.json": SCALAR_MODEL.replace('"R": [[1]]', '"R": [[1, 2]]')})
    expect_failure(["kalman", "--model", "m.json"], "1\n", 2, 'm.json: "Q" is missing',
                   files={"m.json": SCALAR_MODEL.replace('"Q": [[0]], ', '')})
    expect_failure(["kalman", "--model", "m.json"], "1\n", 2, "m.json: not a JSON model", files={"m.json": "{"})
    # A number beyond the range of a double is bad input too, not an abort.
    expect_failure(["kalman", "--model", "m.json"], "1\n", 2, "m.json: not a JSON model",
                   files={"m.json": SCALAR_MODEL.replace('"R": [[1]]', '"R": [[1e999]]')})
    expect_failure(["kalman", "--model", "m.json"], "1 2\n", 2, "line 1: 2 numbers where a measurement vector of 1",
                   files={"m.json": SCALAR_MODEL})
    # H.P.H' + R = 0 cannot be inverted: the component's error, nothing printed for that step.
    expect_failure(["kalman", "--model", "m.json"], "1\n", 1, "error 11: Division by zero",
                   files={"m.json": SCALAR_MODEL.replace('"R": [[1]]', '"R": [[-1]]')})


# ---- demo -------------------------------------------------------------------------------------

def demo():
    status, out, err = run(["demo"])
    expect(status == 0 and out.rstrip().endswith("Every step succeeded."), "demo failed", out, err)


CASES = {f.__name__: f for f in [
    fft_transforms, fft_failures, fft_wisdom, sort_vectors, sort_tables, sort_bad_input, fit_polynomial, fit_model_json, fit_failures, cipher_round_trip, cipher_refusals,
    root_and_extremum, root_failures, filters, filter_failures, filter_streams, interpolation, kalman,
    kalman_failures, demo,
]}

if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        sys.exit(0)
    PROGRAM = os.path.abspath(sys.argv[1])
    try:
        CASES[sys.argv[2]]()
    except AssertionError as failure:
        print("FAILED:", failure)
        sys.exit(1)
    print("passed")
