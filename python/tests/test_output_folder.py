"""One run at a time writes into an output folder; the module leaves the signals to Python."""

import os
import re
import signal
import subprocess
import time

import pytest

import trellon
from conftest import render_scenes
from trellon import dask_batch


def wait_for(ready, seconds=30):
    give_up = time.monotonic() + seconds
    while not ready():
        assert time.monotonic() < give_up, "gave up waiting"
        time.sleep(0.005)


def test_a_folder_another_batch_writes_into_is_refused_by_write_report_and_dask(
        cli, tmp_path, capsys):
    pictures = tmp_path / "pictures"
    pictures.mkdir()
    render_scenes(pictures, 2, 320, 240)
    records = trellon.batch(pictures, jobs=1)
    out = tmp_path / "out"
    pipe = tmp_path / "held.csv"
    os.mkfifo(pipe)
    # The batch holds the folder until its CSV, a pipe nobody reads yet, is read.
    first = subprocess.Popen([cli, "batch", "--output", str(out), "--csv", str(pipe),
                              str(pictures)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        lock = out / ".trellon.lock"
        wait_for(lambda: lock.exists() and f"process {first.pid}\n" in lock.read_text())
        named = re.escape(f"{out} is in use by another run: trellon-cli batch, process "
                          f"{first.pid}, started ") + r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC"

        try:
            trellon.write_report(records, output=out, csv=tmp_path / "second.csv")
            raise AssertionError("write_report wrote into a folder in use")
        except BlockingIOError as refused:
            assert re.fullmatch(named, str(refused)), str(refused)
        assert not (tmp_path / "second.csv").exists()

        started = time.monotonic()
        assert dask_batch.main([str(pictures), "--workers", "1", "--output", str(out),
                                "--csv", str(tmp_path / "dask.csv")]) == 4
        with pytest.raises(BlockingIOError, match=named):
            dask_batch.run(str(pictures), workers=1, output=str(out),
                           csv=str(tmp_path / "dask.csv"))
        assert time.monotonic() - started < 5, "refused only after starting a cluster"
        err = capsys.readouterr().err
        assert re.fullmatch("trellon.dask_batch: " + named + "\n", err), err
        assert not (tmp_path / "dask.csv").exists()
    finally:
        held_csv = pipe.read_text()
        stdout, stderr = first.communicate(timeout=60)
    assert first.returncode == 0, stderr
    assert len(held_csv.splitlines()) == 3
    assert len((out / "VP_Distance.txt").read_text().splitlines()) == 2

    # Free again, and the lock file goes with the run that held it.
    assert not (out / ".trellon.lock").exists()
    assert trellon.write_report(records, output=out) == stdout.decode().splitlines()[-1]
    assert not (out / ".trellon.lock").exists()


def test_the_module_installs_no_signal_handler(tmp_path):
    before = {s: signal.getsignal(s) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)}
    trellon.write_report([], output=tmp_path)
    assert {s: signal.getsignal(s) for s in before} == before
