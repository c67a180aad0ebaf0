"""orvalisx fft-wisdom and ORVALISX_FFTW_WISDOM from the shell: threaded wisdom, --check, files that are not wisdom,
and a write that a signal or a file-size limit cuts short. Run by CTest, with ORVALISX_PROGRAM naming the program."""
import os
import resource
import signal
import subprocess
import time

import pytest

TIMEOUT = 60  # a hang (a FIFO opened for reading, /dev/zero read to its end) fails the case instead of the suite


@pytest.fixture(scope="module")
def program():
    return os.environ["ORVALISX_PROGRAM"]


def run(program, args, stdin="", env=None, cwd=None, **kw):
    environment = {k: v for k, v in os.environ.items() if k != "ORVALISX_FFTW_WISDOM"}
    environment.update(env or {})
    return subprocess.run([program] + args, input=stdin.encode(), capture_output=True, env=environment, cwd=cwd,
                          timeout=TIMEOUT, **kw)


def held(out):
    """--check's lines as {points: [thread counts]}."""
    table = {}
    for line in out.decode().splitlines():
        if not line.startswith("#"):
            points, word, counts = line.split()
            assert word == "threads", line
            table[int(points)] = [int(t) for t in counts.split(",")]
    return table


def test_threads_make_wisdom_for_each_count_and_check_reports_it(program, tmp_path):
    threaded, single = tmp_path / "threaded.wisdom", tmp_path / "single.wisdom"
    assert run(program, ["fft-wisdom", "--threads", "3", "2", "-o", str(threaded), "64", "1000"]).returncode == 0
    assert run(program, ["fft-wisdom", "-o", str(single), "64"]).returncode == 0
    checked = run(program, ["fft-wisdom", "--check", str(threaded), "64", "1000", "100", "--threads", "2", "3", "4"])
    assert checked.returncode == 0, checked.stderr
    assert held(checked.stdout) == {64: [1, 2, 3], 1000: [1, 2, 3]}
    # Without lengths: the powers of two, at the usual thread counts.
    assert held(run(program, ["fft-wisdom", "--check", str(single)]).stdout) == {64: [1]}
    assert held(run(program, ["fft-wisdom", "--check", str(threaded)]).stdout) == {64: [1, 2, 3]}


@pytest.fixture
def files(tmp_path):
    """Paths of every kind a wisdom file could name, by kind."""
    (tmp_path / "text").write_text("(fftw-3.3.10 not wisdom at all\n")
    os.mkfifo(tmp_path / "fifo")
    (tmp_path / "directory").mkdir()
    return {"missing": (str(tmp_path / "absent"), "No such file or directory"),
            "directory": (str(tmp_path / "directory"), "a directory"),
            "fifo": (str(tmp_path / "fifo"), "not a regular file"),
            "zero": ("/dev/zero", "not a regular file"),
            "not wisdom": (str(tmp_path / "text"), "FFTW refuses")}


@pytest.mark.parametrize("kind", ["missing", "directory", "fifo", "zero", "not wisdom"])
def test_check_refuses_what_is_not_a_wisdom_file(program, files, kind):
    path, reason = files[kind]
    done = run(program, ["fft-wisdom", "--check", path, "64"])
    assert done.returncode == 2 and reason in done.stderr.decode() and done.stdout == b""


@pytest.mark.parametrize("kind", ["missing", "directory", "fifo", "zero", "not wisdom"])
def test_a_wisdom_file_that_is_not_taken_is_reported_once_and_fails_nothing(program, files, kind):
    path, reason = files[kind]
    # The program says so once, whichever command's transforms met the file.
    for args, stdin in [(["fft"], "1\n2\n3\n4\n"), (["filter", "fir", "--weights", "weights"], "1\n2\n3\n4\n5\n6\n")]:
        done = run(program, args, stdin, env={"ORVALISX_FFTW_WISDOM": path}, cwd=os.path.dirname(files["fifo"][0]))
        err = done.stderr.decode()
        assert done.returncode == 0, err
        assert err.count("ORVALISX_FFTW_WISDOM") == 1 and reason in err, err
        assert len(done.stdout.decode().splitlines()) == len(stdin.splitlines())


@pytest.fixture(autouse=True)
def weights(tmp_path):
    (tmp_path / "weights").write_text("1\n0.5\n")


def test_wisdom_that_is_taken_says_nothing_and_stdin_is_never_read_as_wisdom(program, tmp_path):
    good = tmp_path / "good.wisdom"
    assert run(program, ["fft-wisdom", "-o", str(good), "4"]).returncode == 0
    done = run(program, ["fft"], "1\n2\n3\n4\n", env={"ORVALISX_FFTW_WISDOM": str(good)})
    assert done.returncode == 0 and done.stderr == b"" and len(done.stdout.splitlines()) == 4
    # /dev/stdin is the program's input (a pipe here): never taken as wisdom, so the filter gets every sample.
    done = run(program, ["filter", "fir", "--weights", "weights"], "1\n2\n3\n4\n5\n6\n",
               env={"ORVALISX_FFTW_WISDOM": "/dev/stdin"}, cwd=tmp_path)
    assert done.returncode == 0 and len(done.stdout.splitlines()) == 6
    assert "not a regular file" in done.stderr.decode()


def test_a_file_size_limit_fails_the_write_and_leaves_no_temporary_file(program, tmp_path):
    directory = tmp_path / "out"
    directory.mkdir()
    (directory / "w.wisdom").write_text("(old wisdom)")

    def limit_file_size():  # SIGXFSZ keeps its default disposition: it would kill the program
        resource.setrlimit(resource.RLIMIT_FSIZE, (64, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    done = run(program, ["fft-wisdom", "64", "-o", str(directory / "w.wisdom")], preexec_fn=limit_file_size)
    assert done.returncode == 1 and b"File too large" in done.stderr
    assert os.listdir(directory) == ["w.wisdom"] and (directory / "w.wisdom").read_text() == "(old wisdom)"


@pytest.mark.parametrize("which", [signal.SIGTERM, signal.SIGINT])
def test_a_signal_at_any_moment_leaves_the_old_file_or_the_new_one_and_nothing_else(program, tmp_path, which):
    directory = tmp_path / "out"
    directory.mkdir()
    target = directory / "w.wisdom"
    started = time.monotonic()
    run(program, ["fft-wisdom", "16", "-o", str(target)])
    duration = time.monotonic() - started
    for attempt in range(24):
        target.write_text("(old wisdom)")
        child = subprocess.Popen([program, "fft-wisdom", "16", "-o", str(target)], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        time.sleep(duration * attempt / 20)
        child.send_signal(which)
        child.wait(timeout=TIMEOUT)
        assert os.listdir(directory) == ["w.wisdom"], f"after {attempt}: {os.listdir(directory)}"
        text = target.read_text()  # measured afresh each run: whole wisdom, if not the old file
        assert text == "(old wisdom)" or (text.startswith("(fftw-3") and text.endswith(")\n")), text
