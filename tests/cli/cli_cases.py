#!/usr/bin/env python3
"""End-to-end cases of the orvalisx program: cli_cases.py PROGRAM CASE, or --list."""
import json
import math
import os
import resource
import signal
import subprocess
import sys
import tempfile

PROGRAM = None


def run(args, stdin="", env=None, files=None, stdout=subprocess.PIPE):
    """Runs the program in a fresh directory holding files (text or bytes); returns (status, stdout, stderr).
    stdin may be text or bytes; stdout may name a file to write to instead of a pipe."""
    environment = dict(os.environ)
    environment.pop("ORVALISX_KEY", None)
    environment.pop("ORVALISX_PROGRESS_DELAY", None)
    environment.update(env or {})
    with tempfile.TemporaryDirectory() as directory:
        for name, text in (files or {}).items():
            with open(os.path.join(directory, name), "wb") as file:
                file.write(text if isinstance(text, bytes) else text.encode("utf-8"))
        output = open(stdout, "wb") if isinstance(stdout, str) else stdout
        try:
            done = subprocess.run([PROGRAM] + args, input=stdin if isinstance(stdin, bytes) else stdin.encode("utf-8"),
                                  stdout=output, stderr=subprocess.PIPE, cwd=directory, env=environment, timeout=60)
        finally:
            if isinstance(stdout, str):
                output.close()
    return (done.returncode, (done.stdout or b"").decode("utf-8", "replace"),
            done.stderr.decode("utf-8", "replace"))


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
    # The window of one point would divide 0 by 0: refused, saying why; two points are windowed.
    expect_failure(["fft", "--welch"], "1\n", 2, "--welch: the Welch window needs 2 points or more; standard input has 1")
    expect_output(["fft", "--welch"], "1\n2\n", "0 0\n0 0\n")
    expect_output(["fft", "--welch"], "", "")
    # A component's run-time error: the transform's library cannot be opened; nothing is printed.
    expect_failure(["fft"], "1\n", 1, "error 53: File not found", env={"ORVALISX_KESTRUM": "/nonexistent/libkestrum.so"})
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
    # The most points one transform takes (its 2n reals counted in a Long) and the most threads a call uses.
    most_points = (2**31 - 1) // 2
    expect_failure(["fft-wisdom", str(most_points + 1)], "", 2, f"not in range 1 to {most_points}")
    expect_failure(["fft-wisdom", "8", "--threads", "257"], "", 2, "not in range 1 to 256")
    # A full disk, for the file and for standard output.
    expect_failure(["fft-wisdom", "8", "-o", "/dev/full"], "", 1, "No space left on device")
    with open("/dev/full", "w") as full:
        done = subprocess.run([PROGRAM, "fft-wisdom", "8"], stdout=full, stderr=subprocess.PIPE, timeout=60)
    expect(done.returncode == 1 and b"No space left on device" in done.stderr, "write error unreported", done.stderr)
    # A write that fails part way (a file-size limit, as a full disk) keeps the old wisdom file whole.
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "w.txt")
        with open(path, "w") as file:
            file.write("(old wisdom)")

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (64, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

        done = subprocess.run([PROGRAM, "fft-wisdom", "64", "-o", path], stderr=subprocess.PIPE, timeout=60,
                              preexec_fn=limit_file_size)
        with open(path) as file:
            kept = file.read()
        expect(done.returncode == 1 and b"File too large" in done.stderr and kept == "(old wisdom)"
               and os.listdir(directory) == ["w.txt"], "failed wisdom write", done.stderr, kept)


# ---- sort -------------------------------------------------------------------------------------

def sort_vectors():
    # Vectors in a column or on one line, NaN keeping its place, ties and order of the four types.
    table = [
        (["sort"], "3\n1\n2\n", "1\n2\n3\n"),
        (["sort", "--desc"], "# comment\n3\n\n1 # trailing\n2\n", "3\n2\n1 # trailing\n"),
        (["sort"], "3, 1, 2\n", "1, 2, 3\n"),
        (["sort"], "2#two\n1 #one\n3  # three\n", "1 #one\n2#two\n3  # three\n"),
        (["sort"], "3\nnan\n2\n1\n", "3\nnan\n1\n2\n"),
        (["sort", "--desc"], "3\nnan\n2\n1\n", "2\n1\nnan\n3\n"),
        (["sort", "--type", "integer"], "-32768\n32767\n0\n", "-32768\n0\n32767\n"),
        (["sort", "--type", "long", "--desc"], "+5\n-2147483648\n2147483647\n", "2147483647\n+5\n-2147483648\n"),
        (["sort", "--type", "single"], "0.1\n-1e30\n", "-1e30\n0.1\n"),
        (["sort"], "0.1\n1e-320\n-0\n", "-0\n1e-320\n0.1\n"),
        (["sort"], "", ""),
    ]
    for args, stdin, wanted in table:
        expect_output(args, stdin, wanted)


def sort_tables():
    rows = "2,10\n1,20\n2,30\n"
    expect_output(["sort", "--type", "long"], rows, "1,20\n2,10\n2,30\n")
    expect_output(["sort", "--type", "long", "--desc"], rows, "2,30\n2,10\n1,20\n")
    expect_output(["sort", "--column", "2", "--desc"], rows, "2,30\n1,20\n2,10\n")
    expect_output(["sort", "-k", "2", "table.csv"], "", "2,10\n1,20\n2,30\n", files={"table.csv": rows})


def sort_bad_input():
    expect_failure(["sort", "-k", "2", "data.txt"], "", 2, "data.txt, line 3, column 2: 'x1' is not a number",
                   files={"data.txt": "# header\n1 2\n3 x1\n"})
    expect_failure(["sort", "--type", "integer"], "1\n70000\n", 2,
                   "standard input, line 2, column 1: '70000' is out of the range of an integer (-32768 to 32767)")
    expect_failure(["sort"], "1 2\n3\n", 2, "line 2: 1 column where the first row has 2")
    expect_failure(["sort", "--column", "3"], "1 2\n3 4\n", 2, "--column 3")
    expect_failure(["sort", "missing.txt"], "", 2, "cannot open 'missing.txt'")
    expect_failure(["sort", "--type", "complex"], "1\n", 2, "--type")
    expect_failure(["sort", "--no-such-option"], "1\n", 2, "no-such-option")


def gnu_sort_order(keys, descending=False):
    """The order of rows by their key tuples from GNU sort -s -g (stable, general numeric), with the two rules
    of SortX that GNU does not have: a row whose (only) key is NaN keeps its place and the rows between such rows
    are sorted among themselves; descending is the ascending order reversed (ties too)."""
    def gnu(indices):
        text = "".join("\t".join(keys[i]) + f"\t{i}\n" for i in indices)
        options = [f"-k{k + 1},{k + 1}g" for k in range(len(keys[0]))] if keys else []
        done = subprocess.run(["sort", "-t", "\t", "-s"] + options, input=text, capture_output=True, text=True,
                              env=dict(os.environ, LC_ALL="C"), check=True)
        return [int(line.rsplit("\t", 1)[1]) for line in done.stdout.splitlines()]

    order, stretch = [], []
    for i, key in enumerate(keys):
        if len(key) == 1 and math.isnan(float(key[0])):
            order += gnu(stretch) + [i]
            stretch = []
        else:
            stretch.append(i)
    order += gnu(stretch)
    return order[::-1] if descending else order


def sort_csv_rows_against_gnu_sort():
    """Rows of CSV files come out byte for byte in the order of their numeric key columns: against GNU sort -t, -s
    -kK,Kg on the file itself, and, where quoted fields or NaN keys take GNU's fields or order elsewhere, against
    GNU sort on the keys that Python's csv module reads (RFC 4180), placed as SortX places NaN."""
    import csv
    import io
    import random
    sales = ("id,region,units,price\n1,north,20,2.0\n2,south,5,1.50\n3,east,20,-0\n4,west,-0.0,0\n"
             "5,north,1e1,3\n6,south,+5,7.25\n7,east,0x1,8\n")
    sales_rows = sales.replace("0x1", "1").split("\n", 1)[1]
    generator = random.Random(26)
    spellings = ["0", "-0", "0.0", "-0.0", "1", "1.0", "1e0", "+1", "-1", "2.5", "2.50", "inf", "-inf", "1e-320",
                 "-1e300", "7", "07"]
    rows = [f"{i},{generator.choice(['a b', 'c', ''])},{generator.choice(spellings)},{generator.choice(spellings)}"
            for i in range(3000)]
    table = [
        # (name, arguments, the file, key columns (from 1) for the oracle, descending, whether GNU reads it as is)
        ("ties, spellings, negative zero", ["-k", "3"], sales_rows, [3], False, True),
        ("by header name", ["--header", "-k", "units"], sales.replace("0x1", "1"), [3], False, True),
        ("descending: ties reversed", ["-r", "-k", "3"], sales_rows, [3], True, False),
        ("CRLF, no line end at the end", ["-k", "2"], "b,3\r\na,1\r\nc,2", [2], False, False),
        ("two keys", ["-k", "3", "-k", "1"], "\n".join(rows) + "\n", [3, 1], False, True),
        ("two keys by name, descending", ["--header", "--desc", "-k", "u", "-k", "p"],
         "i,t,u,p\n" + "\n".join(rows) + "\n", [3, 4], True, False),
        ("random keys", ["--column", "4"], "\n".join(rows) + "\n", [4], False, True),
        ("NaN keys keep their places", ["-k", "2"], "a,3\nb,nan\nc,1\nd,2\ne,-nan\nf,0\ng,-1\n", [2], False, False),
        ("NaN keys, descending", ["-k", "2", "-r"], "a,3\nb,nan\nc,1\nd,2\ne,NaN\nf,0\ng,-1\n", [2], True, False),
        ("NaN keys first and last", ["-k", "2"], "a,nan\nb,3\nc,1\nd,nan\n", [2], False, False),
        ("quoted fields with commas and quotes", ["-k", "3"],
         '"Smith, J",x,3\n"say ""hi"", 2",y,"1"\n"#1, first" ,z,2\n plain , w , 2.0 \n', [3], False, False),
        ("blanks inside CSV text fields", ["-k", "3"], "1,New York,30\n2,Los Angeles,10\n3,Rome,20\n", [3], False, True),
    ]
    for name, args, text, key_columns, descending, gnu_reads_it in table:
        status, out, err = run(["sort"] + args + ["data.csv"], files={"data.csv": text})
        expect(status == 0, f"{name}: exit status {status}", err)
        lines = text.splitlines(keepends=True)
        if not lines[-1].endswith("\n"):
            lines[-1] += "\r\n" if lines[-2].endswith("\r\n") else "\n"
        header, data = (lines[:1], lines[1:]) if "--header" in args else ([], lines)
        if gnu_reads_it and not descending:
            options = [f"-k{k},{k}g" for k in key_columns]
            done = subprocess.run(["sort", "-t,", "-s"] + options, input="".join(data), capture_output=True,
                                  text=True, env=dict(os.environ, LC_ALL="C"), check=True)
            expect(out == "".join(header) + done.stdout, f"{name}: differs from GNU sort", out, done.stdout)
        fields = [next(csv.reader(io.StringIO(line), skipinitialspace=True)) for line in data]
        keys = [[row[k - 1].strip() for k in key_columns] for row in fields]
        wanted = "".join(header) + "".join(data[i] for i in gnu_sort_order(keys, descending))
        expect(out == wanted, f"{name}: rows differ from GNU sort of the keys", out, wanted)
    # The example that failed: text columns, a key column by number or by name.
    # A quoted header name is the name without its quotes.
    expect_output(["sort", "--header", "-k", "units sold", "d.csv"], "", 'id,"units sold"\n2,1\n1,3\n',
                  files={"d.csv": 'id,"units sold"\n1,3\n2,1\n'})
    expect_output(["sort", "--header", "--column", "3", "sales.csv"], "",
                  "id,region,units,price\n4,west,-0.0,0\n2,south,5,1.50\n6,south,+5,7.25\n5,north,1e1,3\n"
                  "1,north,20,2.0\n3,east,20,-0\n",
                  files={"sales.csv": sales.replace("7,east,0x1,8\n", "")})
    table = [
        (["--header", "-k", "3"], sales, "sales.csv, line 8, column 3: '0x1' is not a number"),
        (["-k", "2"], sales, "sales.csv, line 1, column 2: 'region' is not a number"),
        (["--header", "-k", "weight"], sales, "--column 'weight': the header of sales.csv names no such column"),
        (["--header", "-k", '"units"'], sales, "--column '\"units\"': the header of sales.csv names no such column"),
        (["-k", "units"], sales, "--column 'units': a column is named by the --header line"),
        (["-k", "5"], sales, "--column 5: sales.csv has 4 columns"),
        (["-k", "1"], 'a,"open\n', "sales.csv, line 1, column 2: a quote opened in this field is not closed"),
        (["-k", "1"], '1,"a"b\n', "sales.csv, line 1, column 2: text after the closing quote"),
        (["-k", "1"], "1,a\n2,b,c\n", "sales.csv, line 2: 3 columns where the first row has 2"),
    ]
    for args, text, message in table:
        expect_failure(["sort"] + args + ["sales.csv"], "", 2, message, files={"sales.csv": text})
    # --json: numbers as numbers, text as text (unquoted); a vector is a flat list.
    import json
    _, out, _ = run(["sort", "--json", "-k", "3"], '"Smith, J",x,3\nb,"say ""hi""",1\n')
    expect(json.loads(out) == {"rows": [["b", 'say "hi"', 1], ["Smith, J", "x", 3]], "status": 0}, "CSV JSON", out)
    for stdin in ("3\n1\n2\n", "3 1 2\n"):
        _, out, _ = run(["sort", "--json"], stdin)
        expect(json.loads(out) == {"rows": [1, 2, 3], "status": 0}, "a vector's JSON is a flat list", out)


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
    # Degree 0 is a degree: the constant is the mean.
    status, out, err = run(["fit", "--degree", "0"], "".join(f"{x}, {y}\n" for x, y in zip(xs, ys)))
    expect(status == 0 and abs(float(fields(out)["c0"][0]) - sy / n) < 1e-12, "degree 0 is not the mean", out, err)
    # Deviations for sigma 1: sqrt(sxx / D) and sqrt(n / D), scaled by sqrt(chi-square / (n - 2)) unless --unscaled.
    D = n * sxx - sx * sx
    scale = math.sqrt(chi / (n - 2))
    expect(abs(float(found["c0"][2]) - math.sqrt(sxx / D) * scale) < 1e-12, "wrong deviation of c0", out)
    expect(abs(float(found["c1"][2]) - math.sqrt(n / D) * scale) < 1e-12, "wrong deviation of c1", out)
    expect(out.startswith("# standard deviations scaled by sqrt(reduced chi-square)\n"), "header line", out)
    status, out, err = run(["fit", "--degree", "1", "--unscaled"], "".join(f"{x}, {y}\n" for x, y in zip(xs, ys)))
    found = fields(out)
    expect(abs(float(found["c0"][2]) - math.sqrt(sxx / D)) < 1e-12, "wrong unscaled deviation of c0", out)
    expect(out.startswith("# standard deviations from the sigmas as given (unscaled)\n"), "unscaled header", out)
    expect(abs(float(found["chi-square"][0]) - chi) < 1e-12, "wrong chi-square", out)
    expect(abs(float(found["reduced"][1]) - chi / 3) < 1e-12 and "(3 degrees" in out, "wrong reduced chi-square", out)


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
    expect_failure(["fit", "--model", "a*x + q", "--start", "a=1"], line, 2,
                   "--model uses 'q', which --start does not name")
    expect_failure(["fit", "--model", "a*x", "--start", "a=one"], line, 2, "--start: 'a=one' is not name=number")
    expect_failure(["fit", "--model", "a*x"], line, 2, "--model needs --start")
    expect_failure(["fit"], line, 2, "name the model")
    expect_failure(["fit", "--degree", "1", "--model", "a*x", "--start", "a=1"], line, 2, "excludes")
    expect_failure(["fit", "--degree", "1", "d.txt"], "", 2, "d.txt, line 2, column 4: 'x' is not a number",
                   files={"d.txt": "0 1\n1 2,5,x\n"})
    expect_failure(["fit", "--degree", "1"], "1\n2\n", 2, "1 column where 2 or 3 are expected")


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
    expect_failure(["root", "--f", "x^2 + y", "--from", "0", "--to", "1"], "", 2,
                   "--f 'x^2 + y' uses 'y'; the only variable is x")
    expect_failure(["root", "--f", "x", "--from", "zero", "--to", "1"], "", 2, "--from")
    expect_failure(["root", "--f", "foo(x)", "--from", "0", "--to", "1"], "", 2,
                   "--f 'foo(x)': Unexpected parenthesis \"(\" at position 3")
    expect_failure(["root", "--f", "x", "--to", "1"], "", 2, "--from is required")
    # A component's run-time error: the companion library cannot be found.
    expect_failure(["root", "--f", "x", "--from", "-1", "--to", "1"], "", 1, "error 53: File not found",
                   env={"ORVALISX_KESTRUM": "/nonexistent/libkestrum.so"})


def root_sign_change_without_zero():
    # 1/x changes sign at 0 but has no zero there: status -6 in words, exit 1.
    status, out, err = run(["root", "--f", "1/x", "--from", "-1", "--to", "1"])
    expect(status == 1 and fields(out)["status"][0] == "-6", "status -6 expected", out, err)
    expect("f changes sign without a zero there" in out + err, "no words for the pole", out, err)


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
    # The help states the lengths the refusals below let through.
    status, out, _ = run(["filter", "fir", "--help"])
    expect(status == 0 and "(n = 1, 2, 4, ... 256)" in out, "the lengths in the help", out)
    expect_failure(["filter", "fir", "--weights", "w.txt"], "1\n", 2,
                   "--weights w.txt holds 3 weights: must hold a power of 2 from 1 to 256", files={"w.txt": "1 2 3\n"})
    expect_failure(["filter", "fir", "--weights", "w.txt"], "1\n", 2,
                   "--weights w.txt holds 512 weights: must hold a power of 2 from 1 to 256",
                   files={"w.txt": "1\n" * 512})
    # A bad sample after good ones: the good lines are already out, the bad one is named.
    status, out, err = run(["filter", "track", "--alpha", "1", "--beta", "1"], "1\n2\nthree\n")
    expect(status == 2 and out == "1 1\n2 1\n" and "line 3, column 1: 'three'" in err, "bad sample", out, err)
    expect_failure(["filter", "unknown"], "", 2,
                   "unknown command 'filter unknown'; the commands are: iir, fir, bands, track")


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
    expect_failure(["interp", "--points", "p.txt"], "1\n", 2,
                   "p.txt, line 2: x 0: must be above the abscissa before it (0)", files={"p.txt": "0 0\n0 1\n"})
    expect_failure(["interp", "--points", "p.txt"], "1\n", 2,
                   "p.txt, line 3: x nan: must be above the abscissa before it (1)",
                   files={"p.txt": "0 0\n1 1\nnan 1\n"})
    expect_failure(["interp", "--points", "p.txt", "--method", "cubic"], "1\n", 2, "--method", files=points)
    expect_failure(["interp", "--points", "p.txt"], "1\n", 2, "--points p.txt holds 0 points: must hold 1 to 2147483647",
                   files={"p.txt": "# no points\n"})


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
    expect_failure(["kalman", "--model", "m.json"], "1\n", 2, 'm.json: "R" must have 1 number in each row',
                   files={"m.json": SCALAR_MODEL.replace('"R": [[1]]', '"R": [[1, 2]]')})
    expect_failure(["kalman", "--model", "m.json"], "1\n", 2, 'm.json: "Q" is missing',
                   files={"m.json": SCALAR_MODEL.replace('"Q": [[0]], ', '')})
    expect_failure(["kalman", "--model", "m.json"], "1\n", 2, "m.json: not a JSON model", files={"m.json": "{"})
    # A number beyond the range of a double is bad input too, not an abort.
    expect_failure(["kalman", "--model", "m.json"], "1\n", 2, "m.json: not a JSON model",
                   files={"m.json": SCALAR_MODEL.replace('"R": [[1]]', '"R": [[1e999]]')})
    expect_failure(["kalman", "--model", "m.json"], "1 2\n", 2, "line 1: 2 numbers where a measurement vector of 1",
                   files={"m.json": SCALAR_MODEL})
    # Hostile shapes: nesting deeper than a matrix (refused where it starts, before anything recurses over it), a
    # huge value (named, not echoed), a parser message about a huge token (cut), more measurements than a step takes.
    deep = '{"x0": ' + "[" * 100000 + "]" * 100000 + "}"
    wide = '{"x0": [[' + ",".join(["1.5"] * 2000000) + ']], "H": 1}'
    measurements = SCALAR_MODEL.replace('"H": [[1]]', '"H": [' + ",".join(["[1]"] * 21) + "]")
    for model, message in [
        (deep, 'm.json, line 1, column 10: nested deeper than a model\'s matrices'),
        ('{"x0": [["' + "[" * 10 + '"]],\n "P0": {"a": {"b": [1]}}}', "m.json, line 2, column 20: nested deeper"),
        (wide, 'm.json: "x0" holds a list where a number is expected'),
        ('{"x0": ["' + "q" * 100000 + '"]}', "m.json: \"x0\" holds the text 'qqqq"),
        ('{"x0": "' + "q" * 100000, "m.json: not a JSON model: [json.exception.parse_error.101]"),
        (measurements, 'm.json: "H" has 21 rows: a step takes at most 20 measurements'),
    ]:
        status, out, err = run(["kalman", "--model", "m.json"], "1\n", files={"m.json": model})
        expect(status == 2 and out == "" and message in err and len(err) < 400, "hostile model", message, err[:500])
    # The nesting of a matrix is no deeper than that limit, and brackets inside strings are text (an escaped
    # quote does not end a string); a step of 20 measurements, the most there is, runs.
    expect_output(["kalman", "--model", "m.json"], "2\n", "1\n",
                  files={"m.json": SCALAR_MODEL.replace("}", ', "note": "a \\\\\\"[[[[{{"}')})
    twenty = {"Phi": [[1]], "H": [[1]] * 20, "Q": [[0]], "R": [[float(i == j) for j in range(20)] for i in range(20)],
              "x0": [0], "P0": [[1]]}
    import json
    status, out, err = run(["kalman", "--model", "m.json"], " ".join(["2"] * 20) + "\n",
                           files={"m.json": json.dumps(twenty)})
    expect(status == 0 and abs(float(out) - 40 / 21) < 1e-12, "20 measurements", out, err)
    # H.P.H' + R = 0 cannot be inverted: the component's error, nothing printed for that step.
    expect_failure(["kalman", "--model", "m.json"], "1\n", 1, "error 11: Division by zero",
                   files={"m.json": SCALAR_MODEL.replace('"R": [[1]]', '"R": [[-1]]')})


# ---- output: write errors, JSON, header, delimiter, columns -----------------------------------

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures.json")
WEIGHTS = {"w.txt": "1\n1\n1\n1\n"}
POINTS = {"p.txt": "0 0\n1 1\n2 4\n"}
MODEL = {"m.json": '{"Phi": [[1]], "H": [[1]], "Q": [[0]], "R": [[1]], "x0": [0], "P0": [[1]]}'}
LINE = "0 1\n1 3.1\n2 4.9\n3 7.2\n"

# Every subcommand with input that succeeds, and the files it needs.
SUCCEEDING_RUNS = [
    (["sort"], "3\n1\n2\n", {}),
    (["fft"], "1\n2\n3\n", {}),
    (["ifft"], "1 0\n2 0\n", {}),
    (["fit", "--degree", "1"], LINE, {}),
    (["fit", "--model", "a*x + b", "--start", "a=1,b=0"], LINE, {}),
    (["root", "--f", "x - 0.5", "--from", "0", "--to", "1"], "", {}),
    (["extremum", "--f", "(x - 0.5)^2", "--from", "0", "--to", "1"], "", {}),
    (["filter", "iir", "--cutoff", "1", "--rate", "10"], "1\n2\n", {}),
    (["filter", "fir", "--weights", "w.txt"], "1\n" * 9, WEIGHTS),
    (["filter", "bands", "--low-kernel", "2"], "1\n2\n", {}),
    (["filter", "track", "--alpha", "0.5", "--beta", "0.5"], "1\n2\n", {}),
    (["interp", "--points", "p.txt"], "0.5\n1.5\n", POINTS),
    (["kalman", "--model", "m.json"], "1\n2\n", MODEL),
    (["encrypt", "--key-file", "k.txt"], "text", {"k.txt": "key\n"}),
    (["demo"], "", {}),
]


def write_errors():
    """A full disk: every subcommand (and --help, --version) says so and exits 1, like GNU tools."""
    for args, stdin, files in SUCCEEDING_RUNS + [(["--help"], "", {}), (["--version"], "", {}),
                                                  (["fit", "--help"], "", {})]:
        status, _, err = run(args, stdin, files=files, stdout="/dev/full")
        expect(status == 1 and err == "orvalisx: write error: No space left on device\n",
               f"no write error for {args}: exit {status}", err)
    # A streaming filter stops at its first failed write, though its input stays open (tail -f).
    with open("/dev/full", "wb") as full:
        process = subprocess.Popen([PROGRAM, "filter", "track", "--alpha", "1", "--beta", "1"], stdin=subprocess.PIPE,
                                   stdout=full, stderr=subprocess.PIPE)
        try:
            process.stdin.write(b"1\n")
            process.stdin.flush()
            expect(process.wait(timeout=20) == 1, "the filter went on after a failed write")
            expect(b"write error: No space left on device" in process.stderr.read(), "no write error message")
        finally:
            process.kill()
            process.stdin.close()
            process.stderr.close()
    # A failure reported as JSON on a full disk: its message, then the write error; exit 1.
    status, _, err = run(["sort", "--json"], "1\nx\n", stdout="/dev/full")
    expect(status == 1 and err == "orvalisx: standard input, line 2, column 1: 'x' is not a number\n"
           "orvalisx: write error: No space left on device\n", "JSON failure on a full disk", status, err)
    # The same runs to a working output succeed: the write error is not the runs' own.
    for args, stdin, files in SUCCEEDING_RUNS:
        status, out, err = run(args, stdin, files=files)
        expect(status == 0 and out != "", f"{args} failed", out, err)


def json_everywhere():
    """--json: one document per run, a JSON object per line for the streaming subcommands, with the
    same numbers as the text output."""
    import json
    streaming = {"filter", "interp", "kalman"}
    for args, stdin, files in SUCCEEDING_RUNS:
        status, out, err = run(args + ["--json"], stdin, files=files)
        expect(status == 0, f"{args} --json failed", err)
        if args[0] in streaming:
            lines = [json.loads(line) for line in out.splitlines()]
            _, text, _ = run(args, stdin, files=files)
            expect(len(lines) == len(text.splitlines()), f"{args}: not one object per input line", out)
            for document, line in zip(lines, text.splitlines()):
                expect([float(v) for v in document.values()] == [float(v) for v in line.split()],
                       f"{args}: JSON and text differ", document, line)
        else:
            document = json.loads(out)
            expect(document["status"] in (0, 1, 2), f"{args}: no status", out)
    _, out, _ = run(["sort", "--json"], "3 30\n1 10\n")
    expect(json.loads(out) == {"rows": [[1, 10], [3, 30]], "status": 0}, "sort rows in JSON", out)
    _, out, _ = run(["encrypt", "--json"], "text", env={"ORVALISX_KEY": "key"})
    _, cipher, _ = run(["encrypt"], "text", env={"ORVALISX_KEY": "key"})
    expect(json.loads(out)["text"] == cipher, "cipher text in JSON", out)


def json_failures():
    """With --json a failure is also one JSON object on standard output, with the status and the error."""
    import json
    table = [
        (["fit", "--degree", "3", "--json"], "0 1\n1 2\n", 1, -3, "fewer points than coefficients"),
        (["fit", "--degree", "1", "--json"], "0 1\n1 x\n", 2, None, "line 2, column 2: 'x' is not a number"),
        (["fit", "--json", "--bogus"], "", 2, None, "--bogus"),
        (["root", "--f", "x^2 + 1", "--from", "0", "--to", "1", "--json"], "", 1, -1, "no sign change"),
        (["sort", "--json", "--type", "integer"], "99999\n", 2, None, "out of the range of an integer"),
        (["kalman", "--model", "m.json", "--json"], "1\n", 1, None, "error 11: Division by zero"),
    ]
    for args, stdin, exit_status, status, message in table:
        code, out, err = run(args, stdin, files={"m.json": MODEL["m.json"].replace('"R": [[1]]', '"R": [[-1]]')})
        document = json.loads(out)
        expect(code == exit_status and document["status"] == status and message in document["error"],
               f"JSON failure of {args}", out, err)
        expect(message in err, "the message also goes to stderr", err)
        expect(document.get("error_number") == (11 if "error 11" in message else None), "error_number", out)
    # A root that was not found still reports where the search ended.
    _, out, _ = run(["root", "--f", "x^2 + 1", "--from", "0", "--to", "1", "--json"])
    expect(json.loads(out)["status_text"] == "no sign change between the ends", "root report", out)
    # A streaming filter ends its JSON Lines with the failure.
    code, out, _ = run(["filter", "track", "--alpha", "1", "--beta", "1", "--json"], "1\nx\n")
    lines = [json.loads(line) for line in out.splitlines()]
    expect(code == 2 and lines[0] == {"estimate": 1, "rate": 1} and lines[1]["status"] is None, "JSON Lines", out)


def header_skip_delimiter():
    table = [
        # --header: the names are kept as the first output line, the numbers sorted under them.
        (["sort", "-k", "2", "--header"], "name mass\n1 5\n2 3\n", "name mass\n2 3\n1 5\n"),
        (["sort", "-k", "2", "--header"], "# name mass\n1 5\n2 3\n", "# name mass\n2 3\n1 5\n"),
        (["sort", "--skip", "2"], "junk\nmore junk\n3\n1\n", "1\n3\n"),
        (["sort", "--skip", "1", "--header", "--delimiter", "comma"], "junk\na,b\n2,1\n1,2\n", "a,b\n1,2\n2,1\n"),
        (["sort", "--delimiter", "tab"], "2 1\n1 2\n", "1\t2\n2\t1\n"),
        (["sort", "--delimiter", ","], "2 1\n1 2\n", "1,2\n2,1\n"),
        (["sort", "--header", "--delimiter", "tab"], "# a b\r\n2 1\r\n1 2\r\n", "a\tb\r\n1\t2\r\n2\t1\r\n"),
        # Derived outputs print their own column names.
        (["filter", "track", "--alpha", "1", "--beta", "1", "--header"], "pos\n4\n6\n", "estimate rate\n4 4\n6 2\n"),
        (["interp", "--points", "p.txt", "--header"], "t\n1.5\n", "t y\n1.5 2.25\n"),
        (["fft", "--header", "--delimiter", "comma"], "v\n1\n1\n", "re,im\n2,0\n0,0\n"),
        (["kalman", "--model", "m.json", "--header"], "z\n2\n", "x1\n1\n"),
        (["kalman", "--model", "m.json", "--header", "--cov"], "z\n2\n", "x1 P11\n1 0.5\n"),
        (["root", "--f", "x - 0.25", "--from", "0", "--to", "1", "--delimiter", "comma"], "",
         "x,0.25\nf(x),0\nstatus,0,(a root)\n"),
    ]
    for args, stdin, wanted in table:
        expect_output(args, stdin, wanted, files=dict(POINTS, **MODEL))
    import json
    _, out, _ = run(["sort", "-k", "2", "--header", "--json"], "name mass\n1 5\n2 3\n")
    expect(json.loads(out)["rows"] == [{"name": 2, "mass": 3}, {"name": 1, "mass": 5}], "header keys", out)
    expect_failure(["sort", "--header"], "a b c\n1 2\n", 2, "line 2: the header names 3 columns where the first row has 2")
    expect_failure(["sort", "--delimiter", "semicolon"], "1\n", 2, "use space, comma or tab")
    expect_failure(["sort", "--header"], "a a\n1 2\n", 2, "line 1: the header names the column 'a' twice")
    expect_failure(["sort", "--skip", "-1"], "1\n", 2, "--skip")
    expect_failure(["sort", "--skip", "99999999999999999999"], "1\n", 2, "--skip")


def columns_option():
    table = [
        (["fft", "--columns", "2"], "9 1\n9 1\n", "2 0\n0 0\n"),
        # Real parts from column 3, imaginary from column 1; the unused column need not hold numbers.
        (["fft", "--columns", "3,1"], "1 x 0\n0 x 1\n", "1 1\n-1 1\n"),
        (["filter", "track", "--alpha", "1", "--beta", "1", "--columns", "2"], "a,4\nb,6\n", "4 4\n6 2\n"),
        (["interp", "--points", "p.txt", "--columns", "2"], "x 1.5\n", "1.5 2.25\n"),
    ]
    for args, stdin, wanted in table:
        expect_output(args, stdin, wanted, files=POINTS)
    # fit: x and y from columns 3 and 1, and a sigma column picked by --columns or --sigma-column.
    data = "2 9 0\n4 9 1\n6.2 9 2\n7.8 9 3\n"
    _, picked, _ = run(["fit", "--degree", "1", "--columns", "3,1"], data)
    _, plain, _ = run(["fit", "--degree", "1"], "0 2\n1 4\n2 6.2\n3 7.8\n")
    expect(picked == plain and "c1" in plain, "--columns picks x and y", picked, plain)
    for args in (["--columns", "3,1,2"], ["--columns", "3,1", "--sigma-column", "2"]):
        _, out, _ = run(["fit", "--degree", "1"] + args, data)
        _, wanted, _ = run(["fit", "--degree", "1"], "0 2 9\n1 4 9\n2 6.2 9\n3 7.8 9\n")
        expect(out == wanted, f"sigma column by {args}", out, wanted)
    # Columns by their --header names, in every subcommand that reads columns; kalman takes them too.
    named = "t,label,v,w\n0,a,1,2\n1,b,4,3\n2,c,9,5\n"
    two_state = '{"Phi": [[1, 0], [0, 1]], "H": [[1, 0], [0, 1]], "Q": [[0, 0], [0, 0]], "R": [[1, 0], [0, 1]], ' \
                '"x0": [0, 0], "P0": [[1, 0], [0, 1]]}'
    table = [
        (["fft", "--header", "--columns", "v"], ["fft", "--columns", "3"]),
        (["fft", "--header", "--columns", "v,2"], "line 2, column 2: 'a' is not a number"),
        (["fit", "--degree", "1", "--header", "--columns", "t,v,w"], ["fit", "--degree", "1", "--columns", "1,3,4"]),
        (["filter", "track", "--alpha", "1", "--beta", "1", "--header", "--columns", "w"],
         ["filter", "track", "--alpha", "1", "--beta", "1", "--columns", "4"]),
        (["interp", "--points", "p.txt", "--header", "--columns", "v"], ["interp", "--points", "p.txt", "--columns", "3"]),
        (["kalman", "--model", "two.json", "--header", "--columns", "w,v"], ["kalman", "--model", "two.json", "--columns", "4,3"]),
        (["kalman", "--model", "m.json", "--columns", "3"], "line 1, column 3: 'v' is not a number"),
    ]
    for by_name, by_number in table:
        status, out, err = run(by_name, named, files=dict(POINTS, **{"two.json": two_state}, **MODEL))
        if isinstance(by_number, str):  # a name and a number mixed, or a number: the column it names is read
            expect(status == 2 and by_number in err, f"{by_name}", out, err)
            continue
        _, wanted, _ = run(by_number + ["--skip", "1"], named, files=dict(POINTS, **{"two.json": two_state}, **MODEL))
        # With --header the tables gain a line of column names; the fit report has none.
        body = out.splitlines()[0 if by_name[0] == "fit" else 1:]
        expect(status == 0 and body == wanted.splitlines() and wanted, f"{by_name}", out, wanted, err)
    expect_failure(["fft", "--columns", "v"], named, 2, "--columns 'v': a column is named by the --header line")
    expect_failure(["fft", "--header", "--columns", "u"], named, 2, "--columns 'u': the header of standard input names no such column")
    expect_failure(["kalman", "--model", "m.json", "--columns", ",".join(["1"] * 21)], "1\n", 2, "give 1 to 20 columns",
                   files=MODEL)
    expect_failure(["fft", "--columns", "0"], "1\n", 2, "'0' is not a column number")
    expect_failure(["fft", "--columns", "1,2,3"], "1 2 3\n", 2, "give 1 to 2 columns")
    expect_failure(["fft", "--columns", "4"], "1 2 3\n", 2, "line 1: --columns names column 4 of a line with 3")
    expect_failure(["fit", "--degree", "1", "--columns", "1,2,3", "--sigma-column", "3"], LINE, 2,
                   "name the sigma column once")


# ---- bad input --------------------------------------------------------------------------------

def later_rows_of_another_width():
    """A row longer or shorter than the first is refused, not shifted into the next row."""
    for args in (["sort"], ["sort", "-k", "2"], ["fft"], ["fit", "--degree", "1"], ["sort", "--type", "long"]):
        expect_failure(args, "1 2\n3 4\n5 6 7\n", 2, "line 3: 3 columns where the first row has 2")
        expect_failure(args, "1 2\n3\n", 2, "line 2: 1 column where the first row has 2")
    # A streaming subcommand has written the lines before.
    status, out, err = run(["kalman", "--model", "m.json"], "1\n2 3\n", files=MODEL)
    expect(status == 2 and len(out.splitlines()) == 1 and "line 2: 2 columns where the first row has 1" in err,
           "kalman row of another width", out, err)


def input_encodings():
    """A UTF-8 byte-order mark is not part of the first number; CRLF line ends are accepted."""
    bom = b"\xef\xbb\xbf"
    expect_output(["sort"], bom + b"3\r\n1\r\n2\r\n", "\ufeff1\r\n2\r\n3\r\n")
    expect_output(["sort", "d.txt"], "", "\ufeff1 2\r\n3 4\r\n", files={"d.txt": bom + b"3 4\r\n1 2\r\n"})
    expect_output(["sort", "--header"], bom + b"a\r\n2\r\n1\r\n", "\ufeffa\r\n1\r\n2\r\n")
    # Numbers come out as the input reads them, with the mark and line ends; the rest reads them as numbers.
    expect_output(["fft", "--delimiter", "comma"], bom + b"1\r\n1\r\n", "2,0\n0,0\n")
    # Only a mark at the very start is skipped.
    expect_failure(["sort"], b"1\n" + bom + b"2\n", 2, "line 2, column 1: '\\xef\\xbb\\xbf2' is not a number")


def numbers_out_of_range_and_empty_fields():
    table = [
        (["sort"], "1e999\n", "column 1: '1e999' is out of the range of a double"),
        (["sort"], "1\n-1e999\n", "line 2, column 1: '-1e999' is out of the range of a double"),
        (["sort"], "1e-400\n", "'1e-400' is out of the range of a double"),
        (["sort", "--type", "single"], "1e39\n", "'1e39' is out of the range of a single"),
        (["sort", "--type", "long"], "2147483648\n", "out of the range of a long integer (-2147483648 to 2147483647)"),
        (["sort", "--type", "long"], "1.5\n", "'1.5' is not a long integer"),
        (["sort"], "1,,2\n", "line 1, column 2: an empty field where a number is expected"),
        (["sort"], "1, ,2\n", "line 1, column 2: an empty field"),
        (["sort"], ",1\n", "line 1, column 1: an empty field"),
        (["sort"], "1,2,\n", "line 1, column 3: an empty field"),
        (["fit", "--degree", "1"], "0,1\n1,,2\n", "line 2, column 2: an empty field"),
        (["fit", "--degree", "1"], "0 1e999\n", "'1e999' is out of the range of a double"),
    ]
    for args, stdin, message in table:
        expect_failure(args, stdin, 2, message)
    # Subnormal numbers, infinities written as such, and a comma between blanks are numbers.
    expect_output(["sort"], "1e-320 , inf\n", "1e-320 , inf\n")


def bad_tokens_quoted_briefly():
    """Messages show at most about 40 characters of a bad token, with control and non-UTF-8 bytes escaped."""
    huge = "1" * 2_000_000 + "x"
    status, out, err = run(["sort"], huge + "\n")
    expect(status == 2 and out == "" and len(err) < 200 and "'" + "1" * 40 + "..." in err, "huge token echoed", err[:300])
    status, _, err = run(["sort"], b"1\n\x01ab\xff\x00cd\n")
    expect(status == 2 and "line 2, column 1: '\\x01ab\\xff\\x00cd' is not a number" in err, "binary token", err)
    expect(all(c == "\n" or " " <= c != "\x7f" for c in err), "control characters reach the terminal", err)
    # Overlong forms and surrogates are not UTF-8 either.
    expect_failure(["sort"], b"\xc0\xaf\n", 2, "'\\xc0\\xaf' is not a number")
    expect_failure(["sort"], b"\xed\xa0\x80\n", 2, "'\\xed\\xa0\\x80' is not a number")
    # Valid UTF-8 stays as it is.
    expect_failure(["sort"], "1\n2\u00e9\n", 2, "'2\u00e9' is not a number")
    # A bound in a message is a short number, and a long bad argument is shortened too.
    status, _, err = run(["sort", "-k", "0"])
    expect(status == 2 and "--column" in err and len(err) < 120, "sort -k 0 message", err)
    status, _, err = run(["root", "--f", "x", "--from", "9" * 5000 + "z", "--to", "1"])
    expect(status == 2 and "--from" in err and len(err) < 300, "long argument echoed whole", err[:300])
    status, _, err = run(["fit", "--model", "a*x", "--start", "a=" + "7" * 5000 + "q"], LINE)
    expect(status == 2 and "--start" in err and len(err) < 300, "long --start echoed whole", err[:300])


def number_formats():
    """--digits N rounds printed reals to N significant digits, --decimals N writes N decimals; JSON keeps them all."""
    import json
    table = [
        (["--digits", "2", "fft"], "99.9\n", "1e+02 0\n"),
        (["--decimals", "2", "fft"], "99.9\n", "99.90 0.00\n"),
        (["--decimals", "0", "fft"], "-0.4\n", "-0 0\n"),
        (["--decimals", "3", "sort", "--delimiter", "comma"], "2,1.23456\n1,7\n", "1,7\n2,1.23456\n"),
        (["--decimals", "3", "root", "--f", "x - 0.1234", "--from", "0", "--to", "1", "--delimiter", "comma"], "",
         "x,0.123\nf(x),0.000\nstatus,0,(a root)\n"),
        (["--decimals", "1", "filter", "track", "--alpha", "0.5", "--beta", "0.1"], "10\n", "5.0 1.0\n"),
    ]
    for args, stdin, wanted in table:
        expect_output(args, stdin, wanted)
    # The widest text there is: the largest double with the most decimals.
    status, out, _ = run(["--decimals", "20", "fft"], "1.7976931348623157e308\n")
    expect(status == 0 and out == f"{1.7976931348623157e308:.20f} {0:.20f}\n", "--decimals 20 of DBL_MAX", out)
    _, out, _ = run(["--decimals", "2", "fft", "--json"], "0.123456789\n")
    expect(json.loads(out)["rows"][0] == {"re": 0.123456789, "im": 0}, "JSON keeps every digit", out)
    for args, message in [(["--decimals", "21"], "--decimals"), (["--decimals", "-1"], "--decimals"),
                          (["--digits", "2", "--decimals", "2"], "--digits excludes --decimals")]:
        expect_failure(args + ["fft"], "1\n", 2, message)


def unknown_options_named():
    """An option the command does not take is named (not the argument next to it), with the nearest one it takes."""
    table = [
        (["sort", "--decs", "n.txt"], "unknown option '--decs' for 'orvalisx sort'; did you mean '--desc'?"),
        (["sort", "n.txt", "--decs", "3"], "unknown option '--decs' for 'orvalisx sort'; did you mean '--desc'?"),
        (["sort", "--colum=2", "n.txt"], "unknown option '--colum' for 'orvalisx sort'; did you mean '--column'?"),
        (["--digts", "3", "sort", "n.txt"], "unknown option '--digts' for 'orvalisx'; did you mean '--digits'?"),
        (["sort", "--digts", "3", "n.txt"], "unknown option '--digts' for 'orvalisx sort'; did you mean '--digits'?"),
        (["fft", "--welsh", "n.txt"], "unknown option '--welsh' for 'orvalisx fft'; did you mean '--welch'?"),
        (["filter", "track", "--alpah", "1", "--beta", "1", "n.txt"],
         "unknown option '--alpah' for 'orvalisx filter track'; did you mean '--alpha'?"),
        (["sort", "--bogus", "n.txt"], "unknown option '--bogus' for 'orvalisx sort'; see 'orvalisx sort --help'"),
        (["sort", "-x", "n.txt"], "unknown option '-x' for 'orvalisx sort'; see 'orvalisx sort --help'"),
        (["fft", "--desc", "n.txt"], "unknown option '--desc' for 'orvalisx fft'; see 'orvalisx fft --help'"),
        # After an option whose value is attached, the next argument is checked too.
        (["sort", "--type=long", "--decs", "n.txt"], "unknown option '--decs' for 'orvalisx sort'; did you mean '--desc'?"),
        (["sort", "-k1", "--decs", "n.txt"], "unknown option '--decs' for 'orvalisx sort'; did you mean '--desc'?"),
    ]
    for args, message in table:
        status, out, err = run(args, files={"n.txt": "3\n1\n"})
        expect(status == 2 and out == "" and err == f"orvalisx: {message}\n", f"{args}", err)
    # Values that start with a dash, options' values and what follows '--' are no options.
    expect_output(["root", "--f", "-x+0.5", "--from", "-1", "--to", "1", "--json"], "",
                  '{\n  "x": 0.5,\n  "f(x)": 0.0,\n  "status": 0,\n  "status_text": "a root"\n}\n')
    expect_output(["sort", "-rk1", "--type=long", "n.txt"], "", "3\n1\n", files={"n.txt": "1\n3\n"})
    expect_output(["sort", "--", "-n.txt"], "", "1\n3\n", files={"-n.txt": "3\n1\n"})


def hidden_characters_escaped():
    """Characters that would move or hide text on a terminal are escaped byte by byte in messages, as the C0
    controls are: C1 controls, the bidirectional embeddings, overrides and isolates, a byte-order mark past the
    start. The characters around those ranges stay as they are."""
    table = [
        ("\u0080", "\\xc2\\x80"), ("\u009b", "\\xc2\\x9b"), ("\u009f", "\\xc2\\x9f"), ("\u00a0", "\u00a0"),
        ("\u2029", "\u2029"), ("\u202a", "\\xe2\\x80\\xaa"), ("\u202e", "\\xe2\\x80\\xae"), ("\u202f", "\u202f"),
        ("\u2065", "\u2065"), ("\u2066", "\\xe2\\x81\\xa6"), ("\u2069", "\\xe2\\x81\\xa9"), ("\u206a", "\u206a"),
        ("\ufeff", "\\xef\\xbb\\xbf"), ("\ufefe", "\ufefe"), ("\x7f", "\\x7f"), ("\x1b[2J", "\\x1b[2J"),
    ]
    for character, shown in table:
        expect_failure(["sort"], "1\n2" + character + "\n", 2, f"line 2, column 1: '2{shown}' is not a number")
        # Options' values are shown the same way.
        expect_failure(["sort", "-k", "k" + character], "1\n", 2, f"'k{shown}'")


def expressions_refused():
    """A formula is one expression: an assignment or a comma between formulas would change what is fitted or
    searched; comparisons and commas between a function's arguments stay."""
    line = "0 1\n1 3\n2 5\n"
    table = [
        (["fit", "--model", "x=5,a*x", "--start", "a=1"], "--model 'x=5,a*x': '=' would assign a variable"),
        (["fit", "--model", "a=2", "--start", "a=1"], "'=' would assign a variable"),
        (["fit", "--model", "a*x, b", "--start", "a=1,b=1"], "',' separates 2 formulas; give one"),
        (["root", "--f", "x+=1", "--from", "0", "--to", "1"], "--f 'x+=1': '=' would assign a variable"),
        (["root", "--f", "1, x - 0.5", "--from", "0", "--to", "1"], "',' separates 2 formulas"),
        (["fit", "--model", "a*x", "--start", "a b=1"], "--start: 'a b' is not a parameter name"),
        (["fit", "--model", "a*x", "--start", "2a=1"], "--start: '2a' is not a parameter name"),
        (["fit", "--model", "a*x", "--start", "a-b=1"], "--start: 'a-b' is not a parameter name"),
    ]
    for args, message in table:
        expect_failure(args, line, 2, message)
    for formula, root in [("x<=0.5 ? x - 0.25 : 1", 0.25), ("x>=0.5 ? 1 : x - 0.25", 0.25), ("(x==2) + x - 0.75", 0.75),
                          ("(x!=2) * (x - 0.5)", 0.5), ("min(x, 0.9) - 0.6", 0.6)]:
        status, out, err = run(["root", "--f", formula, "--from", "0", "--to", "1"])
        expect(status == 0 and abs(float(fields(out)["x"][0]) - root) < 1e-9, f"root of {formula}", out, err)
    status, out, err = run(["fit", "--model", "min(a*x, 100) + b_2", "--start", "a=1,b_2=0"], line)
    expect(status == 0 and abs(float(fields(out)["a"][0]) - 2) < 1e-9, "a model with a comma in min()", out, err)


def line_too_long_for_memory():
    """A line too long for memory is out of memory (exit 1), not a read error."""
    import threading
    if os.environ.get("ORVALISX_TEST_SANITIZED") == "1":
        raise Skipped("a sanitized program reserves more address space than the limit leaves it")

    def limit_address_space():
        resource.setrlimit(resource.RLIMIT_AS, (256 << 20, resource.RLIM_INFINITY))

    process = subprocess.Popen([PROGRAM, "sort"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, preexec_fn=limit_address_space)

    def feed():
        try:
            process.stdin.write(b"1\n")
            for _ in range(4096):  # 4 GB, far more than the limit lets a line hold
                process.stdin.write(b"7" * (1 << 20))
            process.stdin.close()
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=feed)
    writer.start()
    out, err = process.stdout.read(), process.stderr.read()  # standard input stays open to the writer
    process.wait(timeout=120)
    writer.join()
    expect(process.returncode == 1 and out == b"" and
           err == b"orvalisx: standard input, line 2: out of memory for a line this long\n", "long line", err)


def sort_memory_refused():
    """Memory refused to any large allocation of a sort is out of memory (exit 1), whatever the key type:
    the program's own, or the library's run-time error 7 (SortX's -1 included), never another failure."""
    if os.environ.get("ORVALISX_TEST_SANITIZED") == "1":
        raise Skipped("the sanitizers' runtime must be the first library loaded, before the failing operator new")
    count = 400000  # its sign bits (count / 8 bytes) and the counting sort's counters are above the threshold
    threshold = 40000  # above the stream buffers the program makes before main runs its code
    text = "".join(f"{(k * 7919) % 30000 - 15000}\n" for k in range(count))  # within an Integer
    preload = {"LD_PRELOAD": os.environ["ORVALISX_TEST_FAILING_ALLOCATION"]}
    for key_type in ("double", "single", "long", "integer"):
        refused = 0
        for passing in range(64):  # the large allocations a sort of count keys makes, each refused in turn
            env = dict(preload, ORVALISX_TEST_FAIL_ALLOCATION=f"{passing} {threshold}")
            for json_wanted in (False, True):
                status, out, err = run(["sort", "--type", key_type] + (["--json"] * json_wanted), text, env=env)
                if status == 0:
                    break
                refused += 1
                expect(status == 1 and err in ("orvalisx: out of memory\n", "error 7: Out of memory\n"),
                       f"{key_type}, allocation {passing}", status, err)
                if json_wanted:
                    report = json.loads(out)
                    expect(report.get("error_number", 7) == 7 and "out of memory" in report["error"].lower(),
                           f"{key_type}, allocation {passing}: the JSON report", out)
                else:
                    expect(out == "", f"{key_type}, allocation {passing}: output written", out)
            if status == 0:
                break
        expect(status == 0 and refused > 0, f"{key_type}: the sort never succeeded, or never failed", refused, err)


def key_files_and_encodings():
    """A key file's line is bounded; text that is not UTF-8 is named as such."""
    key = {"ORVALISX_KEY": "k"}
    table = [
        (["encrypt", "--key-file", "k.txt"], "text", {"k.txt": "k" * 4097}, 2,
         "--key-file k.txt: the first line is longer than 4096 bytes"),
        (["encrypt", "--key-file", "k.txt"], "text", {"k.txt": b"caf\xe9\n"}, 2,
         "--key-file k.txt: the key is not UTF-8: line 1, column 4 holds the byte \\xe9"),
        (["encrypt"], b"ok\nna\xefve\n", {}, 2, "standard input is not UTF-8: line 2, column 3 holds the byte \\xef"),
        (["decrypt"], b"\xff", {}, 2, "standard input is not UTF-8: line 1, column 1"),
        (["encrypt"], "snow \u2603", {}, 1, "outside code page 1252"),
    ]
    for args, stdin, files, status, message in table:
        expect_failure(args, stdin, status, message, files=files, env=key)
    status, cipher, _ = run(["encrypt", "--key-file", "k.txt"], "text", files={"k.txt": "k" * 4096})
    expect(status == 0 and cipher != "", "a key of 4096 bytes", cipher)


def header_names_many():
    """A header of a million names is checked for duplicates in a time that grows with its length (the run's
    time-out would end a quadratic check); the last name repeating the first is still found."""
    names = ",".join(f"c{i}" for i in range(1_000_000))
    row = ",".join("1" for _ in range(1_000_000))
    status, out, err = run(["sort", "--header", "-k", "c999999"], names + "\n" + row + "\n")
    expect(status == 0 and out == names + "\n" + row + "\n", "a million names", err[:300])
    expect_failure(["sort", "--header"], names + ",c0\n" + row + ",1\n", 2, "line 1: the header names the column 'c0' twice")
    # A row longer than a block of the sort's store (16 MiB) is kept whole, between rows of its own.
    long_row = "2," + "x" * (17 << 20) + "\n"
    status, out, err = run(["sort"], long_row + "1,y\n3,z\n")
    expect(status == 0 and out == "1,y\n" + long_row + "3,z\n", "a 17 MiB row", err[:300], len(out))


def unknown_commands_and_directories():
    status, out, err = run(["foo"])
    expect(status == 2 and out == "" and "unknown command 'foo'; the commands are: fft, ifft, fft-wisdom, sort" in err
           and "fit" in err and "filter" in err, "unknown command", err)
    expect_failure([], "", 2, "name a command: fft, ifft, fft-wisdom, sort")
    expect_failure(["--digits", "3", "sortt", "x"], "", 2, "unknown command 'sortt'")
    expect_failure(["filter"], "", 2, "name a command after 'filter': iir, fir, bands, track")
    expect_failure(["filter", "iir2"], "", 2, "unknown command 'filter iir2'")
    # A directory where a file is expected.
    with tempfile.TemporaryDirectory() as directory:
        expect_failure(["encrypt", "--key-file", directory], "text", 2, f"'{directory}' is a directory")
        expect_failure(["sort", directory], "", 2, f"'{directory}' is a directory")
        expect_failure(["interp", "--points", directory], "1\n", 2, "is a directory")


def filter_arguments_refused_up_front():
    """Arguments under which a filter would diverge or fail later are refused before the first sample."""
    samples = "1\n" * 20
    table = [
        (["iir", "--cutoff", "-1", "--rate", "50"], "--cutoff -1: must be above 0 and below half the rate (25)"),
        (["iir", "--cutoff", "nan", "--rate", "50"], "--cutoff nan: must be above 0"),
        (["iir", "--cutoff", "25", "--rate", "50"], "--cutoff 25: must be above 0 and below half the rate (25)"),
        # A cut-off of 0 makes the pole 1: the low-pass would hold the first sample for ever.
        (["iir", "--cutoff", "0", "--rate", "50"], "--cutoff 0: must be above 0 and below half the rate (25)"),
        (["iir", "--cutoff", "1", "--rate", "0"], "--rate 0: must be above 0 and finite"),
        (["iir", "--cutoff", "1", "--rate", "inf"], "--rate inf: must be above 0 and finite"),
        (["fir", "--weights", "empty.txt"], "--weights empty.txt holds 0 weights: must hold a power of 2 from 1 to 256"),
        (["track", "--alpha", "nan", "--beta", "0.5"], "--alpha nan: must be above 0 and below 2"),
        (["track", "--alpha", "2", "--beta", "0.5"], "--alpha 2: must be above 0 and below 2"),
        (["track", "--alpha", "0", "--beta", "0.5"], "--alpha 0: must be above 0"),
        (["track", "--alpha", "0.5", "--beta", "2"], "--beta 2: must be above 0 and below 2"),
        (["track", "--alpha", "0.5", "--beta", "-0.1"], "--beta -0.1: must be above 0"),
        (["bands", "--low-kernel", "-1"], "--low-kernel -1: must be a whole number from 0 to 2147483647"),
        (["bands", "--high-kernel", "-5"], "--high-kernel -5: must be a whole number from 0 to 2147483647"),
    ]
    for args, message in table:
        expect_failure(["filter"] + args, samples, 2, message, files={"empty.txt": "# nothing\n"})
    # The edges of the ranges are accepted.
    for args in (["iir", "--cutoff", "1e-9", "--rate", "50"], ["iir", "--cutoff", "24.99", "--rate", "50"],
                 ["track", "--alpha", "1.99", "--beta", "1.99"], ["track", "--alpha", "0.01", "--beta", "0.01"],
                 ["bands", "--low-kernel", "0", "--high-kernel", "0"]):
        status, out, err = run(["filter"] + args, samples)
        expect(status == 0 and len(out.splitlines()) == 20, f"{args} refused", err)


def root_with_unusable_ends():
    for args, message in [(["--from", "nan", "--to", "1"], "--from nan: must be finite"),
                          (["--from", "0", "--to", "-inf"], "--to -inf: must be finite"),
                          (["--from", "0", "--to", "1", "--xacc", "nan"], "--xacc nan: must be 0 or more and finite"),
                          (["--from", "0", "--to", "1", "--xacc", "-1"], "--xacc -1: must be 0 or more and finite"),
                          (["--from", "0", "--to", "1", "--xacc", "inf"], "--xacc inf: must be 0 or more and finite")]:
        for command in ("root", "extremum"):
            expect_failure([command, "--f", "x - 0.5"] + args, "", 2, message)
    # An accuracy of 0 asks for the best the search can do.
    status, out, _ = run(["root", "--f", "x - 0.5", "--from", "0", "--to", "1", "--xacc", "0"])
    expect(status == 0 and fields(out)["x"] == ["0.5"], "xacc 0 refused", out)


# ---- fit --------------------------------------------------------------------------------------

def fit_parameter_names():
    table = [
        (["--model", "a*x", "--start", "a=1,c=2"], "--start names 'c', which the model does not use"),
        (["--model", "a*x + b", "--start", "a=1"], "--model uses 'b', which --start does not name"),
        (["--model", "a*x", "--start", "a=1", "--fix", "d=0"], "--fix names 'd', which the model does not use"),
        (["--model", "a*x + b", "--start", "a=1,b=0", "--fix", "b=0"], "'b' is named by both --start and --fix"),
        (["--model", "a*x", "--start", "a=1,a=2"], "--start: 'a' is named twice"),
        (["--degree", "1", "--fix", "c0=1", "--fix", "c0=2"], "--fix: 'c0' is named twice"),
        (["--degree", "1", "--fix", "c2=0"], "--fix: the polynomial of degree 1 has no 'c2' (its coefficients are c0 to c1)"),
        (["--degree", "1", "--fix", "c0=0", "--fix", "c1=1"], "nothing to fit: every parameter is held by --fix"),
        (["--model", "a*x", "--start", "a=1e999"], "--start: '1e999' is out of the range of a double"),
        (["--model", "a*x", "--start", "a=nan"], "--start: a nan: must be finite"),
        (["--model", "a*x + b", "--start", "a=1", "--fix", "b=-inf"], "--fix: b -inf: must be finite"),
        (["--degree", "100"], "--degree 100: must be a whole number from 0 to 99"),
        (["--degree", "-1"], "--degree -1: must be a whole number from 0 to 99"),
        (["--model", " + ".join(f"p{k}" for k in range(101)), "--start", ",".join(f"p{k}=1" for k in range(101))],
         "--start holds 101 parameters: must hold 1 to 100"),
        (["--model", "a*x", "--start", "a=1", "--max-evaluations", "0"], "--max-evaluations 0: must be 1 or more"),
    ]
    for args, message in table:
        expect_failure(["fit"] + args, LINE, 2, message)


def fit_sigmas_and_weights():
    for args, data, message in [
            ([], "0 1 1\n1 2 0\n2 3 1\n", "standard input, line 2: sigma 0: must be above 0 and finite"),
            ([], "0 1 1\n1 2 1\n2 3 -0.5\n", "line 3: sigma -0.5: must be above 0 and finite"),
            ([], "0 1 nan\n1 2 1\n2 3 1\n", "line 1: sigma nan: must be above 0 and finite"),
            ([], "0 1 inf\n1 2 1\n2 3 1\n", "line 1: sigma inf: must be above 0 and finite"),
            (["--weight-column", "3"], "0 1 1\n1 2 0\n2 3 1\n", "line 2: weight 0: must be above 0 and finite")]:
        expect_failure(["fit", "--degree", "1"] + args, data, 2, message)
    # Weights w are sigmas 1 / sqrt(w): the same fit.
    _, by_sigma, _ = run(["fit", "--degree", "1", "--unscaled"], "0 1 0.5\n1 3.1 2\n2 4.9 0.25\n3 7.2 1\n")
    _, by_weight, _ = run(["fit", "--degree", "1", "--unscaled", "--weight-column", "3"],
                          "0 1 4\n1 3.1 0.25\n2 4.9 16\n3 7.2 1\n")
    expect(by_sigma == by_weight and "+/-" in by_sigma, "weights differ from sigmas", by_sigma, by_weight)


def fit_against_scipy():
    """Values and standard deviations as scipy's curve_fit gives them (fixtures.json, make_fixtures.py):
    scaled by default, as curve_fit's absolute_sigma=False; --unscaled as absolute_sigma=True."""
    import json
    with open(FIXTURES, encoding="utf-8") as file:
        cases = json.load(file)["fit"]
    for case in cases:
        rows = zip(case["x"], case["y"], case["sigma"] or [None] * len(case["x"]))
        data = "".join(f"{x!r} {y!r}" + (f" {s!r}" if s is not None else "") + "\n" for x, y, s in rows)
        args = ["fit", "--model", case["model"], "--start", case["start"], "--json"]
        status, out, err = run(args + (["--unscaled"] if case["absolute_sigma"] else []), data)
        expect(status == 0, "fit failed", out, err)
        report = json.loads(out)
        expect(report["stddev_scaled"] == (not case["absolute_sigma"]), "scaling not reported", out)
        for got, value, deviation in zip(report["coefficients"], case["values"], case["stddev"]):
            expect(abs(got["value"] - value) <= 1e-7 * abs(value), "value differs from curve_fit", got, value)
            expect(abs(got["stddev"] - deviation) <= 1e-5 * deviation, "stddev differs from curve_fit", got, deviation)


def fit_fixed_parameters():
    """A held parameter gives the fit of the model with that value written in."""
    import json
    data = "".join(f"{x / 2} {30 * math.exp(-0.6 * x / 2) + 2 + 0.3 * math.sin(7 * x)!r}\n" for x in range(16))
    _, held, _ = run(["fit", "--model", "a*exp(-b*x) + c", "--start", "a=20,b=1", "--fix", "c=2.5", "--json"], data)
    _, written, _ = run(["fit", "--model", "a*exp(-b*x) + 2.5", "--start", "a=20,b=1", "--json"], data)
    held, written = json.loads(held), json.loads(written)
    for got, wanted in zip(held["coefficients"], written["coefficients"]):
        expect(abs(got["value"] - wanted["value"]) < 1e-9 * abs(wanted["value"]), "held fit differs", got, wanted)
        expect(abs(got["stddev"] - wanted["stddev"]) < 1e-6 * wanted["stddev"], "held deviation differs", got, wanted)
    expect(held["coefficients"][2] == {"name": "c", "value": 2.5, "stddev": None, "fixed": True}, "held c", held)
    expect(held["degrees_of_freedom"] == 14, "a held parameter is not a degree of freedom lost", held)
    # A held polynomial coefficient: the line through the origin of slope sum(xy) / sum(x^2).
    status, out, _ = run(["fit", "--degree", "1", "--fix", "c0=0"], "1 2.1\n2 3.9\n3 6.2\n")
    found = fields(out)
    expect(status == 0 and found["c0"] == ["0", "(fixed)"], "c0 not held", out)
    expect(abs(float(found["c1"][0]) - (2.1 + 7.8 + 18.6) / 14) < 1e-12, "slope through the origin", out)


def fit_residuals():
    import json
    data = "0 1\n1 3.1\n2 4.9\n3 7.2\n4 8.8\n"
    status, out, err = run(["fit", "--degree", "1", "--residuals"], data)
    found = fields(out[out.index("# c0"):].replace("# ", ""))
    c0, c1 = float(found["c0"][0]), float(found["c1"][0])
    table = [line for line in out.splitlines() if not line.startswith("#")]
    expect(status == 0 and len(table) == 5, "one row per point", out, err)
    for line, given in zip(table, data.splitlines()):
        x, y, fitted, residual = map(float, line.split())
        expect([x, y] == [float(v) for v in given.split()], "x and y as given", line)
        expect(abs(fitted - (c0 + c1 * x)) < 1e-12 and abs(residual - (y - fitted)) < 1e-12, "fitted", line)
    # The report is comments, so the output reads back as columns.
    status, again, _ = run(["sort", "--column", "4"], out)
    expect(status == 0 and len(again.splitlines()) == 5, "residual output does not read back", again)
    status, out, _ = run(["fit", "--model", "a*x^2", "--start", "a=1", "--residuals", "--json"], "1 2\n2 8.5\n")
    points = json.loads(out)["points"]
    a = json.loads(out)["coefficients"][0]["value"]
    expect([p["x"] for p in points] == [1, 2] and abs(points[1]["fitted"] - 4 * a) < 1e-12
           and abs(points[1]["residual"] - (8.5 - 4 * a)) < 1e-12, "JSON points", out)


def fit_evaluations():
    """The report counts the model's evaluations; --max-evaluations stops the fit at that many."""
    import json
    data = "".join(f"{x / 2} {5 * math.exp(-0.5 * x / 2) + 0.1 * math.cos(3 * x)!r}\n" for x in range(12))
    args = ["fit", "--model", "a*exp(-b*x)", "--start", "a=1,b=0.1", "--json"]
    _, out, _ = run(args, data)
    full = json.loads(out)
    used = full["evaluations"]
    expect(used > 24, "too few evaluations counted for a nonlinear fit", out)
    _, out, _ = run(args + ["--max-evaluations", str(used)], data)
    expect(json.loads(out) == full, "a limit of exactly the evaluations used changes the fit", out)
    status, out, err = run(args + ["--max-evaluations", str(used - 1)], data)
    expect(status == 1 and json.loads(out)["evaluations"] == used - 1 and "stopped at --max-evaluations" in err,
           "the limit did not stop the fit", out, err)
    # The polynomial is evaluated once per point and stays a linear fit.
    _, out, _ = run(["fit", "--degree", "2", "--json"], data)
    expect(json.loads(out)["evaluations"] == 12, "polynomial evaluations", out)


def fit_out_of_evaluations():
    """A fit that runs out of evaluations reports its best point with scaled deviations, and fails (exit 1)."""
    library = os.environ.get("ORVALISX_TEST_KESTRUM_OUT_OF_EVALUATIONS", "")
    expect(os.path.isfile(library), "ORVALISX_TEST_KESTRUM_OUT_OF_EVALUATIONS names no library (run by ctest)")
    data = "0 0\n1 2\n2 4\n"
    # The fake leaves the start a = 1.5 with deviation 1: chi-square 0.25 + 1 over 2 degrees of freedom.
    status, out, err = run(["fit", "--model", "a*x", "--start", "a=1.5", "--json"], data, env={"ORVALISX_KESTRUM": library})
    report = json.loads(out)
    expect(status == 1 and report["status"] == -5 and "the best point found" in err, "out of evaluations", out, err)
    coefficient = report["coefficients"][0]
    expect(coefficient["value"] == 1.5 and abs(coefficient["stddev"] - math.sqrt(1.25 / 2)) <= 1e-15, "best point", out)


def fit_iterations():
    """The report gives the library's iterations beside the evaluations, in text and JSON, also on failure."""
    import json
    n = 12
    data = "".join(f"{x / 2} {5 * math.exp(-0.5 * x / 2) + 0.1 * math.cos(3 * x)!r}\n" for x in range(n))
    # A linear model is one solve.
    _, out, _ = run(["fit", "--degree", "2", "--json"], data)
    expect(json.loads(out)["iterations"] == 1, "polynomial iterations", out)
    # Levenberg-Marquardt: the start and each step evaluate the model at every point.
    args = ["fit", "--model", "a*exp(-b*x)", "--start", "a=1,b=0.1"]
    _, out, _ = run(args + ["--json"], data)
    report = json.loads(out)
    iterations = report["iterations"]
    expect(isinstance(iterations, int) and 1 <= iterations and (iterations + 1) * n <= report["evaluations"],
           "implausible iteration count", out)
    status, out, err = run(args, data)
    lines = [line.split() for line in out.splitlines()]
    counts = [line[0] for line in lines if line[0] in ("evaluations", "iterations")]
    expect(status == 0 and counts == ["evaluations", "iterations"] and ["iterations", str(iterations)] in lines,
           "the text report's iterations", out, err)
    # A failed fit reports how far it got: dependent columns after one solve; a stop at --max-evaluations.
    status, out, _ = run(["fit", "--model", "a*x + b*x", "--start", "a=1,b=1", "--json"], data)
    expect(status == 1 and json.loads(out)["status"] == -4 and json.loads(out)["iterations"] == 1,
           "iterations of a rank-deficient fit", out)
    status, out, _ = run(args + ["--json", "--max-evaluations", str(report["evaluations"] // 2)], data)
    stopped = json.loads(out).get("iterations")
    expect(status == 1 and isinstance(stopped, int) and 0 <= stopped <= iterations, "iterations at the stop", out)
    status, out, _ = run(args + ["--json", "--max-evaluations", "1"], data)
    expect(status == 1 and json.loads(out)["iterations"] == 0, "no step before the first evaluation", out)
    # A libkestrum that does not report them.
    library = os.environ.get("ORVALISX_TEST_KESTRUM_WITHOUT_ITERATIONS", "")
    expect(os.path.isfile(library), "ORVALISX_TEST_KESTRUM_WITHOUT_ITERATIONS names no library (run by ctest)")
    status, out, err = run(args, data, env={"ORVALISX_KESTRUM": library})
    expect(status == 0 and fields(out).get("iterations", [""])[0] == "unknown", "unknown iterations in text", out, err)
    _, out, _ = run(args + ["--json"], data, env={"ORVALISX_KESTRUM": library})
    expect(json.loads(out)["iterations"] is None, "unknown iterations in JSON", out)
    # --help says what is counted.
    _, out, _ = run(["fit", "--help"])
    expect("iterations" in out and "does not report" not in out, "fit --help on iterations", out)


def fit_power_operator():
    """'**' is a power, as in NIST's model files, with the same precedence as '^'."""
    data = "".join(f"{x} {3 * x ** 2 - 1}\n" for x in range(1, 6))
    for model in ("a*x**2 + b", "a*x^2 + b", "-(-a*x**2) + b"):
        status, out, err = run(["fit", "--model", model, "--start", "a=1,b=0"], data)
        found = fields(out)
        expect(status == 0 and abs(float(found["a"][0]) - 3) < 1e-9 and abs(float(found["b"][0]) + 1) < 1e-9,
               f"model {model}", out, err)
    status, out, _ = run(["root", "--f", "2**3**2 - x", "--from", "0", "--to", "1000"])
    expect(status == 0 and abs(float(fields(out)["x"][0]) - 512) < 1e-9, "2**3**2 is 2^9", out)


# ---- fft --------------------------------------------------------------------------------------

def fft_frequency_half_polar():
    """--rate, --half and --polar against numpy's fft, rfft, fftfreq, abs and angle (fixtures.json)."""
    import json
    with open(FIXTURES, encoding="utf-8") as file:
        cases = json.load(file)["fft"]

    def near(got, wanted):
        return abs(got - wanted) <= 1e-12 * max(1, abs(wanted))

    for case in cases:
        data = "".join(f"{v!r}\n" for v in case["signal"])
        _, out, _ = run(["fft", "--rate", str(case["rate"])], data)
        rows = numbers(out)
        expect(len(rows) == len(case["signal"]), "one row per bin", out)
        for row, f, re, im in zip(rows, case["frequencies"], case["re"], case["im"]):
            expect(near(row[0], f) and near(row[1], re) and near(row[2], im), "bin differs from numpy", row, f, re, im)
        _, out, _ = run(["fft", "--rate", str(case["rate"]), "--half", "--polar"], data)
        rows = numbers(out)
        expect(len(rows) == len(case["signal"]) // 2 + 1, "--half is n/2+1 bins", out)
        for row, f, magnitude, phase in zip(rows, case["half_frequencies"], case["half_magnitude"], case["half_phase"]):
            expect(near(row[0], f) and near(row[1], magnitude) and abs(row[2] - phase) < 1e-12,
                   "half bin differs from numpy", row, f, magnitude, phase)
    expect_failure(["fft", "--half"], "1 0\n2 0\n", 2, "--half takes a real input")
    expect_failure(["fft", "--rate", "0"], "1\n", 2, "--rate 0: must be above 0 and finite")
    expect_failure(["fft", "--rate", "nan"], "1\n", 2, "--rate nan")


# ---- program: version, help, progress, completion ---------------------------------------------

def version_and_help():
    import re
    status, out, _ = run(["--version"])
    expect(status == 0 and re.fullmatch(r"orvalisx \d+\.\d+\.\d+\n", out), "--version", out)
    _, top, _ = run(["--help"])
    for command in ("fft", "ifft", "sort", "fit", "root", "extremum", "filter", "interp", "kalman", "encrypt",
                    "decrypt", "demo"):
        status, out, _ = run([command, "--help"])
        expect(status == 0 and "--json" in out and command in top, f"{command} --help lacks --json", out)
    # Options are shown with a plain value name, and said to be required where they are.
    _, out, _ = run(["root", "--help"])
    expect("--f TEXT (required)" in out and "--xacc X " in out and "FLOAT" not in out, "root --help", out)
    _, out, _ = run(["fit", "--help"])
    expect("--degree N " in out and "--fix NAME=VALUE " in out and "INT" not in out and "Excludes" not in out,
           "fit --help", out)
    for command, options in [("fit", ["--residuals", "--sigma-column", "--fix", "--max-evaluations", "--unscaled",
                                      "--columns", "--header", "--skip", "--delimiter"]),
                             ("fft", ["--rate", "--half", "--polar", "--columns"])]:
        _, out, _ = run([command, "--help"])
        expect(all(option in out for option in options), f"{command} --help", out)


def run_on_terminal(args, data, delay, env=None):
    """Runs the program on a file holding data with standard error a terminal; returns (status, stdout, the
    bytes drawn on the terminal). The terminal is read while the program runs, so that it never fills up."""
    import pty
    import threading
    leader, follower = pty.openpty()
    environment = dict(os.environ, ORVALISX_PROGRESS_DELAY=delay)
    environment.pop("ORVALISX_PROGRESS_ESTIMATE", None)
    environment.update(env or {})
    chunks = []

    def read_terminal():
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:  # EIO: the program and its terminal are gone
                return
            if not chunk:
                return
            chunks.append(chunk)

    reader = threading.Thread(target=read_terminal)
    with tempfile.NamedTemporaryFile() as file:
        file.write(data)
        file.flush()
        process = subprocess.Popen([PROGRAM] + args + [file.name], stdout=subprocess.PIPE, stderr=follower,
                                   env=environment)
        os.close(follower)
        reader.start()
        out, _ = process.communicate(timeout=120)
    reader.join(timeout=60)
    os.close(leader)
    return process.returncode, out, b"".join(chunks)


def progress_on_terminals_only():
    """A progress line appears on a terminal's standard error for long work, never in a pipe."""
    data = "".join(f"{i % 977}\n" for i in range(20000)).encode()
    # A delay that is not a number from 0 to 10^6 seconds is the default second.
    for delay, wanted in (("0", True), ("100", False), ("-5", False), ("nan", False), ("soon", False)):
        status, out, shown = run_on_terminal(["sort"], data, delay)
        expect(status == 0 and len(out.splitlines()) == 20000, "sort failed under a terminal")
        # The file's size is known: a bar with a percentage and the time left.
        expect((b"reading" in shown and b"MB" in shown and b"%" in shown) == wanted, f"progress with delay {delay}",
               shown)
        expect(b"\n" not in shown.rstrip(b"\r\n"), "progress spans lines", shown)
    # With standard error a pipe there is none, however long the work.
    status, out, err = run(["sort"], data, env={"ORVALISX_PROGRESS_DELAY": "0"})
    expect(status == 0 and err == "", "progress written into a pipe", err[:200])


def progress_during_long_calls():
    """A sort or a transform, which tells nothing of its progress, shows a bar from an estimate of its time: with
    a percentage and the time left, at most 99% (then "finishing") while it runs, 100% once it has returned."""
    import random
    import re
    generator = random.Random(20)
    numbers = "".join(f"{generator.uniform(-1e6, 1e6)!r}\n" for _ in range(2_000_000)).encode()
    points = b"".join(numbers.splitlines(keepends=True)[:100_000])
    rows = "".join(f"{generator.randrange(1000)} {i}\n" for i in range(100_000)).encode()
    frame = re.compile(rb"[a-z]+ (?P<count>\d+) [a-z]+: \[(?P<bar>[# ]{24})\] (?P<percent>\d+)% (?P<elapsed>\d+\.\d) s"
                       rb"(?P<rate>, (?P<estimated>~)?(?P<per_second>[\d.]+)(?P<millions> M)?/s)?"
                       rb"(?P<left>, ~(?P<seconds_left>\d+) s left|, finishing)?")

    def coherent(line):
        """Whether a running line's percentage, bar and time left agree with its elapsed time and the estimate
        its rate implies (count / rate), within the rounding of the printed numbers."""
        percent, elapsed = int(line["percent"]), float(line["elapsed"])
        if line["bar"] != b"#" * (percent * 24 // 100) + b" " * (24 - percent * 24 // 100):
            return False
        if line["rate"] is None:  # no time estimated at all: the call is past it at once
            return percent == 99 and line["left"] == b", finishing"
        unit = 1e6 if line["millions"] else 1.0
        half_digit = 0.05 if line["millions"] else 0.5
        rate = float(line["per_second"])
        shortest, longest = (int(line["count"]) / ((rate + sign * half_digit) * unit) for sign in (1, -1))
        earliest, latest = max(0.0, elapsed - 0.05), elapsed + 0.05
        if line["left"] == b", finishing":
            return percent == 99 and latest >= shortest
        return (math.floor(100 * earliest / longest) <= percent <= min(99, math.floor(100 * latest / shortest)) and
                math.ceil(shortest - latest) <= int(line["seconds_left"]) <= math.ceil(longest - earliest))
    # ORVALISX_PROGRESS_ESTIMATE replaces the timed estimate by so many seconds; ORVALISX_PROGRESS_HOLD keeps the
    # bar running after the call returned: the display thread's own lines show without a slow call.
    for args, data, what, hooks in [
        (["sort"], numbers, b"sorting 2000000 numbers", {}),
        (["sort", "--desc", "--type", "single"], numbers, b"sorting 2000000 numbers", {}),
        (["sort", "--column", "1"], rows, b"sorting 100000 rows", {}),
        (["fft"], points, b"transforming 100000 points", {}),
        (["ifft"], points, b"transforming 100000 points", {}),
        (["ifft", "--scale"], points, b"transforming 100000 points", {}),
        # No time at all estimated: the call outlasts its estimate at once.
        (["sort"], numbers, b"sorting 2000000 numbers", {"ESTIMATE": "0"}),
        (["fft"], points, b"transforming 100000 points", {"ESTIMATE": "0", "HOLD": "0.6"}),
        # The display thread's lines up to the estimate and past it.
        (["sort", "--desc"], numbers, b"sorting 2000000 numbers", {"ESTIMATE": "1.5", "HOLD": "2"}),
        (["fft", "--welch"], points, b"transforming 100000 points", {"HOLD": "0.6"}),
    ]:
        label = " ".join(args) + "".join(f" {name}={value}" for name, value in hooks.items())
        status, out, shown = run_on_terminal(args, data, "0",
                                             {"ORVALISX_PROGRESS_" + name: value for name, value in hooks.items()})
        expect(status == 0, f"{label}: exit status {status}", shown)
        # The results are those written with standard error a pipe, where nothing is drawn.
        piped_status, piped, err = run(args + ["input.txt"], files={"input.txt": data},
                                       env={"ORVALISX_PROGRESS_DELAY": "0"})
        expect(piped_status == 0 and err == "", f"{label}: progress written into a pipe", err[:400])
        expect(out.decode() == piped, f"{label}: the results differ on a terminal")
        frames = [f for f in shown.split(b"\r\x1b[K") if f.startswith(what)]
        # The calling thread draws the first line, the display thread the next while the bar is held, then the last.
        expect(len(frames) >= (3 if "HOLD" in hooks else 2), f"{label}: no bar during the call", shown[-400:])
        parsed = [frame.fullmatch(f) for f in frames]
        expect(all(parsed), f"{label}: a line of another form", frames)
        percents = [int(p["percent"]) for p in parsed]
        # Complete, with the measured rate rather than an estimated one.
        expect(percents[-1] == 100 and parsed[-1]["bar"] == b"#" * 24 and parsed[-1]["left"] is None and not (parsed[-1]["rate"] or b"").startswith(b", ~"),
               f"{label}: the bar does not end complete", frames[-1])
        expect(all(p <= 99 for p in percents[:-1]) and percents == sorted(percents),
               f"{label}: 100% before the call returned, or the bar went back", frames)
        expect(all(coherent(p) for p in parsed[:-1]), f"{label}: the numbers of a line disagree", frames)
        if hooks.get("ESTIMATE") == "0":
            expect(percents[0] == 99 and all(p["left"] == b", finishing" for p in parsed[:-1]),
                   f"{label}: past the estimate, not waiting at 99%", frames)
        else:
            expect(parsed[0]["left"] is not None and parsed[0]["left"].endswith(b" s left") and
                   parsed[0]["rate"].startswith(b", ~"), f"{label}: no estimated rate and time left", frames[0])
        expect(b"\n" not in shown.rstrip(b"\r\n"), f"{label}: progress spans lines", shown[-400:])
    # A call that raises an error (the transform's library cannot be opened), as does its sample: no estimate, and
    # the line is cleared, not completed, before the error is told.
    status, out, shown = run_on_terminal(["fft"], b"1\n", "0", {"ORVALISX_KESTRUM": "/nonexistent/libkestrum.so"})
    frames = shown.split(b"\r\x1b[K")
    expect(status == 1 and out == b"" and frames[-1].startswith(b"error 53: File not found: /nonexistent/libkestrum.so")
           and frames[-1].endswith(b"\r\n"), "an error under the bar", shown)
    expect(frames[1:-1] and all(re.fullmatch(rb"transforming 1 point: \d+\.\d s", f) for f in frames[1:-1]),
           "the bar of a call without an estimate", frames)
    # Below the delay nothing is drawn, however the call is estimated.
    status, out, shown = run_on_terminal(["sort"], numbers, "100")
    expect(status == 0 and shown.strip() == b"", "progress before the delay", shown[:400])


def bash_completion():
    """The installed completion offers the subcommands and each subcommand's options, from --help."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "completion", "orvalisx")
    bin_dir = os.path.dirname(PROGRAM)

    def complete(line):
        words = line.split(" ")
        command = (f'source "{script}"; COMP_WORDS=({" ".join(repr(w) for w in words)}); '
                   f'COMP_CWORD={len(words) - 1}; _orvalisx; printf "%s\\n" "${{COMPREPLY[@]}}"')
        done = subprocess.run(["bash", "-c", command], capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"]))
        return done.stdout.split()

    expect(set(complete("orvalisx f")) == {"fft", "fft-wisdom", "fit", "filter"}, "subcommands", complete("orvalisx f"))
    expect(complete("orvalisx fit --res") == ["--residuals"], "fit options", complete("orvalisx fit --res"))
    expect("--polar" in complete("orvalisx fft --"), "fft options", complete("orvalisx fft --"))
    expect(set(complete("orvalisx filter ")) == {"iir", "fir", "bands", "track"}, "filters",
           complete("orvalisx filter "))
    expect(complete("orvalisx filter track --al") == ["--alpha"], "filter options",
           complete("orvalisx filter track --al"))



def installed_man_pages_and_completion():
    """cmake --install puts a man page per subcommand (made from its --help) and the completion in place."""
    import re
    import shutil
    build = os.path.dirname(os.path.dirname(PROGRAM))

    def commands(*path):
        _, out, _ = run(list(path) + ["--help"])
        listed = out[out.index("Subcommands:"):] if "Subcommands:" in out else ""
        return re.findall(r"^  ([a-z][a-z0-9-]*) ", listed, re.M)

    with tempfile.TemporaryDirectory() as prefix:
        done = subprocess.run([shutil.which("cmake"), "--install", build, "--prefix", prefix], capture_output=True,
                              text=True, timeout=120)
        expect(done.returncode == 0, "cmake --install failed", done.stdout, done.stderr)
        pages = os.path.join(prefix, "share", "man", "man1")
        paths = [[]] + [[c] for c in commands()] + [["filter", c] for c in commands("filter")]
        expect(len(paths) > 15, "too few subcommands found", paths)
        import gzip
        for path in paths:
            name = "-".join(["orvalisx"] + path)
            page_path = os.path.join(pages, name + ".1.gz")
            expect(os.path.exists(page_path), f"no man page {name}.1.gz")
            with gzip.open(page_path, "rt", encoding="utf-8") as file:
                page = file.read()
            _, help_text, _ = run(path + ["--help"])
            expect(f'.TH {name.upper()} "1"' in page, f"{name}.1 has the wrong title", page[:300])
            for option in set(re.findall(r"--[a-z][a-z-]*", help_text)):
                expect(option.replace("-", "\\-") in page, f"{name}.1 lacks {option}")
            # Written for people: no parser notes on types, ranges or option relations.
            for noise in ("INT:", "FLOAT", "UINT", " in [", "Excludes:", "Needs:", "REQUIRED"):
                expect(noise not in page, f"{name}.1 shows {noise!r}", page)
            # man-db's reader of NAME lines finds "name - summary", the summary the first line of --help.
            done = subprocess.run(["lexgrog", page_path], capture_output=True, text=True)
            summary = help_text.splitlines()[0].removeprefix("orvalisx: ").rstrip(".")
            expect(done.returncode == 0 and done.stdout == f'{page_path}: "{name} - {summary}"\n',
                   f"lexgrog on {name}.1", done.stdout, done.stderr)
        # man -k finds every page once the prefix's pages are indexed.
        subprocess.run(["mandb", "--quiet", os.path.join(prefix, "share", "man")], capture_output=True, check=True)
        done = subprocess.run(["man", "-k", "orvalisx"], capture_output=True, text=True,
                              env=dict(os.environ, MANPATH=os.path.join(prefix, "share", "man")))
        found = sorted(line.split(" (1)")[0] for line in done.stdout.splitlines())
        expect(found == sorted("-".join(["orvalisx"] + path) for path in paths), "man -k orvalisx", done.stdout)
        expect(os.path.exists(os.path.join(prefix, "share", "bash-completion", "completions", "orvalisx")),
               "no bash completion installed")
        done = subprocess.run([os.path.join(prefix, "bin", "orvalisx"), "--version"], capture_output=True, text=True)
        expect(done.returncode == 0 and done.stdout.startswith("orvalisx "), "installed program", done.stdout)



class Skipped(Exception):
    """The case cannot run here (its outside data is absent); ctest shows it as skipped."""


def strd_directory():
    directory = os.environ.get("ORVALISX_STRD_DIR", "")
    if not os.path.isdir(os.path.join(directory, "nonlinear")):
        raise Skipped(f"no data: the NIST StRD files are not in '{directory}' (set ORVALISX_STRD_DIR)")
    return directory


def strd_problem(path):
    """A NIST StRD file's first data line, parameters (name, start 1, start 2, value, standard deviation) and
    model, the model written in the program's notation."""
    import re
    with open(path, encoding="utf-8") as file:
        text = file.read().splitlines()
    data_line = next(int(m.group(1)) for line in text for m in [re.search(r"Data\s+\(lines (\d+) to", line)] if m)
    parameters = []
    for line in text:
        m = re.match(r"\s+([bB]\d+)\s+=?\s*(\S+)\s+(\S+)(?:\s+(\S+)\s+(\S+))?\s*$", line)
        if m:
            values = [float(v) for v in m.groups()[1:] if v is not None]
            parameters.append((m.group(1),) + tuple(values) if len(values) == 4 else (m.group(1), None, None) +
                              tuple(values))
    model = None
    for k, line in enumerate(text):
        if re.match(r"\s+y\s+=", line):
            model = line.split("=", 1)[1]
            while text[k + 1].strip():
                k += 1
                model += text[k].strip()
            break
    if model is not None:
        model = re.sub(r"\s*\+\s*e\s*$", "", model).replace("[", "(").replace("]", ")")
        model = model.replace("arctan", "atan").replace("pi", "_pi")
    return data_line, parameters, model


def log_relative_error(got, wanted):
    """Correct digits, as NIST counts them: relative, or absolute where the certified value is 0."""
    if got == wanted:
        return 15.0
    return -math.log10(abs(got - wanted) / (abs(wanted) if wanted != 0 else 1.0))


def strd_certified_results():
    """Fits of NIST StRD problems through the program match the certified values and standard deviations
    (which are scaled ones): the data read with --skip and --columns, models with '**', no-intercept
    lines by --fix c0=0. The hardest problems (Eckerle4, Lanczos1, MGH10, Bennett5, ENSO, the Gauss sets)
    are left to the accuracy benchmark."""
    import json
    root = strd_directory()
    nonlinear = ["Misra1a", "Chwirut2", "DanWood", "Misra1b", "BoxBOD", "Rat42", "Rat43", "MGH09", "Thurber",
                 "Misra1c", "Misra1d", "Roszman1", "Kirby2"]
    linear = [("Norris", 1, []), ("Pontius", 2, []), ("NoInt1", 1, ["--fix", "c0=0"]),
              ("NoInt2", 1, ["--fix", "c0=0"]), ("Wampler1", 5, []), ("Wampler2", 5, []), ("Wampler3", 5, []),
              ("Wampler4", 5, []), ("Wampler5", 5, [])]
    runs = []
    for name in nonlinear:
        path = os.path.join(root, "nonlinear", name + ".dat")
        data_line, parameters, model = strd_problem(path)
        for start in (1, 2):
            starts = ",".join(f"{p[0]}={p[start]!r}" for p in parameters)
            runs.append((f"{name} start {start}", ["--model", model, "--start", starts], path, data_line,
                         [(p[3], p[4]) for p in parameters], 7, 7))
    for name, degree, fixed in linear:
        path = os.path.join(root, "linear", name + ".dat")
        data_line, parameters, _ = strd_problem(path)
        runs.append((name, ["--degree", str(degree)] + fixed, path, data_line, [(p[3], p[4]) for p in parameters],
                     9, 8))
    for label, args, path, data_line, certified, value_digits, deviation_digits in runs:
        status, out, err = run(["fit", "--columns", "2,1", "--skip", str(data_line - 1), "--json", path] + args)
        expect(status == 0, f"{label}: the fit failed", out, err)
        fitted = [c for c in json.loads(out)["coefficients"] if not c["fixed"]]
        expect(len(fitted) == len(certified), f"{label}: {len(fitted)} coefficients", out)
        for got, (value, deviation) in zip(fitted, certified):
            expect(log_relative_error(got["value"], value) >= value_digits, f"{label}: {got['name']}", got, value)
            expect(log_relative_error(got["stddev"], deviation) >= deviation_digits, f"{label}: sd of {got['name']}",
                   got, deviation)
        # One solve for a line or polynomial; Levenberg-Marquardt evaluates every point at the start and each step.
        report = json.loads(out)
        with open(path, encoding="utf-8") as file:
            points = sum(1 for line in file.read().splitlines()[data_line - 1:] if line.strip())
        iterations, evaluations = report["iterations"], report["evaluations"]
        if args[0] == "--degree":
            expect(iterations == 1, f"{label}: {iterations} iterations of a linear fit", out)
        else:
            expect(1 <= iterations and (iterations + 1) * points <= evaluations,
                   f"{label}: {iterations} iterations in {evaluations} evaluations of {points} points", out)


# ---- demo -------------------------------------------------------------------------------------

def demo():
    status, out, err = run(["demo"])
    expect(status == 0 and out.rstrip().endswith("Every step succeeded."), "demo failed", out, err)


CASES = {f.__name__: f for f in [
    fft_transforms, fft_failures, fft_wisdom, sort_vectors, sort_tables, sort_bad_input,
    sort_csv_rows_against_gnu_sort, fit_polynomial, fit_model_json, fit_failures, cipher_round_trip, cipher_refusals,
    root_and_extremum, root_failures, filters, filter_failures, filter_streams, interpolation, kalman,
    kalman_failures, demo, write_errors, json_everywhere, json_failures, header_skip_delimiter, columns_option,
    later_rows_of_another_width, input_encodings, numbers_out_of_range_and_empty_fields, bad_tokens_quoted_briefly,
    unknown_commands_and_directories, filter_arguments_refused_up_front, root_with_unusable_ends, fit_parameter_names,
    fit_sigmas_and_weights, fit_against_scipy, fit_fixed_parameters, fit_residuals, fit_evaluations,
    fit_iterations, fit_out_of_evaluations, fit_power_operator, fft_frequency_half_polar, version_and_help, progress_on_terminals_only,
    progress_during_long_calls, bash_completion,
    installed_man_pages_and_completion, strd_certified_results, hidden_characters_escaped, expressions_refused,
    line_too_long_for_memory, sort_memory_refused, key_files_and_encodings, header_names_many, unknown_options_named, number_formats,
    root_sign_change_without_zero,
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
    except Skipped as reason:
        print("skipped:", reason)
        sys.exit(77)
    print("passed")
