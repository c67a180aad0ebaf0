"""examples/dask_batch.py on LocalClusters of worker processes on the loopback interface."""
import os
import re
import subprocess
import sys

import pytest

distributed = pytest.importorskip("dask.distributed")


def run_batch(source_dir, *arguments):
    script = source_dir / "examples" / "dask_batch.py"
    done = subprocess.run([sys.executable, str(script), *arguments], capture_output=True, text=True,
                          timeout=180, env=dict(os.environ))
    print(done.stdout)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "fits equal to the serial run: True; spectra equal to rounding: True" in done.stdout
    return done.stdout


def test_batch_on_a_cluster_given_by_its_scheduler_address_equals_the_serial_run(source_dir):
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster:
        address = cluster.scheduler_address
        assert address.startswith("tcp://127.0.0.1:")
        output = run_batch(source_dir, "--scheduler", address.removeprefix("tcp://"), "--series", "900",
                           "--chunks", "24")
    assert re.search(r"900 series on 3 workers: batch fit [\d.]+ s, serially [\d.]+ s, speed-up [\d.]+", output)
    assert "1800 of 1800 fits converged" in output


def test_batch_on_its_own_local_cluster_equals_the_serial_run(source_dir):
    output = run_batch(source_dir, "--workers", "2", "--series", "100", "--chunks", "4", "--chunk", "4096")
    assert "100 series on 2 workers" in output
