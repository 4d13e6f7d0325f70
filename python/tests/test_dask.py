"""The Dask batch writes what trellon-cli batch writes, also when a worker dies partway."""

import json
import os
import signal
import subprocess

import pytest
from dask.distributed import Client, LocalCluster

from conftest import csv_rows_without_ms, render_scenes
from trellon import dask_batch


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    folder = tmp_path_factory.mktemp("dask")
    render_scenes(folder, 16)
    os.remove(folder / "scene_003.txt")
    (folder / "scene_010.bmp").write_bytes(b"")  # unreadable
    return folder


@pytest.fixture(scope="module")
def expected(cli, folder, tmp_path_factory):
    output = tmp_path_factory.mktemp("cli")
    run = subprocess.run([cli, "batch", "--output", str(output), "--csv", str(output / "b.csv"),
                          str(folder)], capture_output=True, text=True)
    assert run.returncode == 3
    return output, run.stdout


def assert_same_output(expected, output, stdout):
    cli_output, cli_stdout = expected
    assert stdout == cli_stdout
    for name in ("VP_Distance.txt", "VP_Accuracy.png"):
        assert (output / name).read_bytes() == (cli_output / name).read_bytes(), name
    assert csv_rows_without_ms((output / "d.csv").read_text()) == csv_rows_without_ms(
        (cli_output / "b.csv").read_text())


def test_local_cluster_of_two_workers(folder, expected, tmp_path, capfd):
    status = dask_batch.main([str(folder), "--workers", "2", "--output", str(tmp_path),
                              "--csv", str(tmp_path / "d.csv")])
    out, err = capfd.readouterr()
    assert status == 3
    assert "cannot read picture " + str(folder / "scene_010.bmp") + ": an empty file" in err
    assert "pictures: 15 processed, 14 scored, 1 unreadable" in err
    assert_same_output(expected, tmp_path, out)


def test_a_worker_killed_partway(folder, expected, tmp_path, capfd):
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=":0") as cluster, Client(cluster) as client:
        pids = client.run(os.getpid)
        killed = []

        def kill_one(done, total):
            # After the first task, a worker that holds tasks still to finish.
            if not killed:
                busy = [(len(keys), worker) for worker, keys in client.processing().items()]
                held, worker = max(busy)
                os.kill(pids[worker], signal.SIGKILL)
                killed.append((pids[worker], held, done))

        status = dask_batch.run(str(folder), scheduler=cluster.scheduler_address,
                                output=tmp_path, csv=tmp_path / "d.csv", progress=kill_one)
        pid, held, done = killed[0]
        assert pid not in client.run(os.getpid).values()
    out, _ = capfd.readouterr()
    assert status == 3 and held > 0 and done < 16
    assert_same_output(expected, tmp_path, out)


def json_without_ms(path):
    records = json.loads(path.read_text())
    for record in records:
        del record["ms"]
    return records


def test_a_fused_batch_with_every_file_equals_the_command_line(cli, folder, tmp_path, capfd):
    def files(where):
        return ["--output", str(where), "--csv", str(where / "r.csv"), "--json",
                str(where / "r.json"), "--plot", str(where / "curve.png"), "--plot-normalised",
                str(where / "normalised.png")]

    run = subprocess.run([cli, "batch", "--method", "fused", *files(tmp_path / "cli"), str(folder)],
                         capture_output=True, text=True)
    assert run.returncode == 3
    status = dask_batch.main([str(folder), "--workers", "2", "--method", "fused",
                              *files(tmp_path / "dask")])
    out, err = capfd.readouterr()
    assert status == 3 and out == run.stdout
    cli_dir, dask_dir = tmp_path / "cli", tmp_path / "dask"
    for name in ("VP_Distance.txt", "curve.png", "normalised.png"):
        assert (dask_dir / name).read_bytes() == (cli_dir / name).read_bytes(), name
    assert not (dask_dir / "VP_Accuracy.png").exists()
    assert csv_rows_without_ms((dask_dir / "r.csv").read_text()) == csv_rows_without_ms(
        (cli_dir / "r.csv").read_text())
    assert json_without_ms(dask_dir / "r.json") == json_without_ms(cli_dir / "r.json")
    assert {r["method"] for r in json_without_ms(dask_dir / "r.json")} == {"fused"}

    def normalised_line(text):
        return [line for line in text.splitlines() if line.startswith("normalised error: ")]

    assert normalised_line(err) == normalised_line(run.stderr) and len(normalised_line(err)) == 1
    assert dask_batch.main([str(folder), "--method", "hough"]) == 1


def test_usage_errors(tmp_path, capfd):
    assert dask_batch.main([]) == 1
    assert dask_batch.main([str(tmp_path), "--workers", "0"]) == 1
    assert dask_batch.main([str(tmp_path), "--scheduler", "tcp://x:1", "--workers", "2"]) == 1
    assert dask_batch.main([str(tmp_path / "missing")]) == 2
    assert "cannot list the folder" in capfd.readouterr().err


@pytest.mark.parametrize("address", ["tcp://127.0.0.1:1", "no-port-given"])
def test_an_unreachable_scheduler_is_one_line_and_a_quick_exit(tmp_path, address):
    import sys
    import time

    start = time.monotonic()
    run = subprocess.run([sys.executable, "-m", "trellon.dask_batch", str(tmp_path),
                          "--scheduler", address], capture_output=True, text=True, timeout=60)
    assert run.returncode == 2 and run.stdout == ""
    lines = run.stderr.splitlines()
    assert len(lines) == 1, run.stderr
    assert lines[0].startswith(f"trellon.dask_batch: cannot reach the Dask scheduler at {address}: ")
    assert time.monotonic() - start < dask_batch.CONNECT_SECONDS + 5
