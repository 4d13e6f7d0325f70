"""The Dask batch writes what trellon-cli batch writes, also when a worker dies partway."""

import json
import os
import signal
import subprocess

import pytest
from dask.distributed import Client, LocalCluster

from conftest import csv_rows_without_ms, render_scenes, without_times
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

        with pytest.warns(RuntimeWarning, match="scene_010.bmp: an empty file"):
            outcome = dask_batch.run(str(folder), scheduler=cluster.scheduler_address,
                                     output=tmp_path, csv=tmp_path / "d.csv", progress=kill_one)
        pid, held, done = killed[0]
        assert pid not in client.run(os.getpid).values()
    out, err = capfd.readouterr()
    assert out == "" and outcome.summary["status"] == 3 and held > 0 and done < 16
    assert_same_output(expected, tmp_path, outcome.summary["mean"] + "\n")


def json_without_ms(path):
    return [without_times(record) for record in json.loads(path.read_text())]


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


def test_settings_as_the_command_line_takes_them(cli, folder, expected, tmp_path, capfd):
    sets = ["--set", "edges.canny_high_per_mean=2.5"]
    run = subprocess.run([cli, "batch", *sets, "--output", str(tmp_path / "cli"), "--csv",
                          str(tmp_path / "cli.csv"), str(folder)], capture_output=True, text=True)
    assert run.returncode == 3 and run.stdout != expected[1]
    status = dask_batch.main([str(folder), "--workers", "2", *sets, "--output",
                              str(tmp_path / "dask"), "--csv", str(tmp_path / "dask.csv")])
    out, err = capfd.readouterr()
    assert status == 3 and out == run.stdout
    assert "\nsettings: edges.canny_high_per_mean=2.5\n" in run.stderr
    assert "\nsettings: edges.canny_high_per_mean=2.5\n" in err
    assert csv_rows_without_ms((tmp_path / "dask.csv").read_text()) == csv_rows_without_ms(
        (tmp_path / "cli.csv").read_text())
    # Refused before any cluster starts, in the command line's words.
    assert dask_batch.main([str(folder), "--set", "edges.support_angle=90"]) == 1
    assert capfd.readouterr().err == (
        "trellon.dask_batch: --set: edges.support_angle must be in [0.1, 45], not 90\n")
    with pytest.raises(TypeError, match="^unknown setting 'edges.angle'; known settings: "):
        dask_batch.run(folder, settings={"edges.angle": 1}, output=tmp_path / "refused")


def test_timings_add_the_command_lines_stage_columns(cli, folder, tmp_path, capfd):
    def files(where):
        return ["--timings", "--output", str(where), "--csv", str(where / "r.csv"), "--json",
                str(where / "r.json")]

    run = subprocess.run([cli, "batch", *files(tmp_path / "cli"), str(folder)],
                         capture_output=True, text=True)
    assert run.returncode == 3, run.stderr
    status = dask_batch.main([str(folder), "--workers", "2", *files(tmp_path / "dask")])
    capfd.readouterr()
    assert status == 3
    cli_dir, dask_dir = tmp_path / "cli", tmp_path / "dask"
    rows = csv_rows_without_ms((dask_dir / "r.csv").read_text())
    assert rows == csv_rows_without_ms((cli_dir / "r.csv").read_text())
    assert list(rows[0])[-3:] == ["edges_preprocess_ms", "edges_line_evidence_ms", "edges_vote_ms"]
    assert json_without_ms(dask_dir / "r.json") == json_without_ms(cli_dir / "r.json")
    # Refused before any cluster starts.
    with pytest.raises(TypeError, match="^timings must be True or False, not str$"):
        dask_batch.run(folder, timings="no", output=tmp_path / "refused")


def test_usage_errors(tmp_path, capfd):
    assert dask_batch.main([]) == 1
    assert dask_batch.main([str(tmp_path), "--workers", "0"]) == 1
    assert dask_batch.main([str(tmp_path), "--scheduler", "tcp://x:1", "--workers", "2"]) == 1
    assert dask_batch.main([str(tmp_path / "missing")]) == 2
    assert "cannot list the folder" in capfd.readouterr().err
    assert dask_batch.main([str(tmp_path), "--timings"]) == 1
    assert capfd.readouterr().err == ("trellon.dask_batch: --timings needs --csv or --json, the "
                                      "records it adds to\n")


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


def test_a_notebooks_client_gets_the_command_lines_records(cli, folder, tmp_path, capfd):
    from tqdm import tqdm

    run = subprocess.run([cli, "batch", "--method", "texture", "--output", str(tmp_path / "cli"),
                          "--json", str(tmp_path / "cli.json"), "--html", str(tmp_path / "cli.html"),
                          str(folder)], capture_output=True, text=True)
    assert run.returncode == 3
    with LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                      dashboard_address=":0") as cluster, Client(cluster) as client:
        with tqdm(file=open(os.devnull, "w")) as bar, pytest.warns(RuntimeWarning):
            outcome = dask_batch.run(folder, client=client, method="texture",
                                     output=tmp_path / "dask", html=tmp_path / "dask.html",
                                     progress=bar)
            assert bar.n == bar.total == 16
        # The client is the notebook's: still open, and usable again.
        assert client.status == "running" and sum(client.nthreads().values()) == 4
        again = dask_batch.run(folder, scheduler=cluster, method="texture", output=tmp_path / "2")
    records, summary = outcome
    # The JSON's records leave the batch's folder out.
    records = [without_times({k: v for k, v in r.items() if k != "folder"}) for r in records]
    assert records == json_without_ms(tmp_path / "cli.json") and len(records) == 15
    assert [r["name"] for r in again.records] == [r["name"] for r in records]
    assert summary["mean"] + "\n" == run.stdout
    assert (summary["processed"], summary["scored"], summary["status"]) == (15, 14, 3)
    assert summary["unreadable"] == [(str(folder / "scene_010.bmp"), "an empty file")]
    page, cli_page = (tmp_path / "dask.html").read_text(), (tmp_path / "cli.html").read_text()
    assert page.count("data:image/jpeg") == cli_page.count("data:image/jpeg") > 0
    assert capfd.readouterr().out == ""


def sigint_ignored(pid):
    with open(f"/proc/{pid}/status") as status:
        ignored = next(line for line in status if line.startswith("SigIgn:"))
    return int(ignored.split()[1], 16) & (1 << (signal.SIGINT - 1)) != 0


def child_processes(pid):
    """Those of every thread: Dask starts its workers' processes from a thread of its own."""
    found = []
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/children") as children:
                found += [int(child) for child in children.read().split()]
        except FileNotFoundError:  # the thread ended since the listing
            pass
    return found


def test_ctrl_c_on_the_terminal_is_one_line(folder, tmp_path):
    import sys
    import time

    # Enough pictures that the batch is still at work when Ctrl-C comes.
    many = tmp_path / "many"
    many.mkdir()
    for i in range(800):
        os.link(folder / "scene_001.bmp", many / f"walk_{i:04}.bmp")
    program = subprocess.Popen([sys.executable, "-m", "trellon.dask_batch", str(many),
                                "--workers", "2", "--output", str(tmp_path)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    # Once the cluster stands (its workers' processes exist, and the client, which ignores Ctrl-C
    # while they start, heeds it again), a terminal's Ctrl-C goes to every process of the command.
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if len(child_processes(program.pid)) >= 2 and not sigint_ignored(program.pid):
            break
        time.sleep(0.02)
    time.sleep(0.2)
    os.killpg(program.pid, signal.SIGINT)
    out, err = program.communicate(timeout=60)
    assert program.returncode == 130 and out == ""
    assert err.splitlines() == ["trellon.dask_batch: interrupted; the batch's tasks are cancelled"]


def test_a_script_without_the_main_guard_runs(folder, expected, tmp_path):
    import sys

    script = tmp_path / "no_guard.py"
    script.write_text(f"from trellon import dask_batch\n"
                      f"print(dask_batch.run({str(folder)!r}, workers=2,\n"
                      f"                     output={str(tmp_path)!r}).summary['mean'])\n")
    package = os.path.dirname(os.path.dirname(dask_batch.__file__))
    run = subprocess.run([sys.executable, str(script)], capture_output=True, text=True,
                         timeout=120, env={**os.environ, "PYTHONPATH": package})
    assert run.returncode == 0, run.stderr
    assert run.stdout == expected[1]
