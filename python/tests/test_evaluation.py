"""The evaluation helpers and the batch over the C++ code agree with trellon-cli batch."""

import csv
import io
import json
import os
import subprocess
import threading

import numpy as np
import pytest

import trellon
from conftest import csv_rows_without_ms, render_scenes, without_times


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    """Scenes with ground truth, one without, one unreadable, one in capitals, a sub-folder."""
    folder = tmp_path_factory.mktemp("batch")
    render_scenes(folder, 6)
    os.remove(folder / "scene_004.txt")
    os.rename(folder / "scene_005.bmp", folder / "A_SCENE.BMP")
    (folder / "broken.bmp").write_bytes(b"BM")
    os.mkdir(folder / "old.bmp")
    return folder


def cli_batch(cli, folder, output):
    run = subprocess.run([cli, "batch", "--jobs", "2", "--output", str(output), "--csv",
                          str(output / "cli.csv"), str(folder)], capture_output=True, text=True)
    assert run.returncode == 3, run.stderr  # the broken picture
    return run.stdout.splitlines()[-1], (output / "cli.csv").read_text()


def test_batch_and_report_equal_the_command_line(cli, folder, tmp_path):
    mean, cli_csv = cli_batch(cli, folder, tmp_path / "cli")
    done = []
    with pytest.warns(RuntimeWarning, match="cannot read picture .*broken.bmp"):
        records = trellon.batch(folder, jobs=3, progress=lambda d, t: done.append((d, t)))
    assert done == [(d, 7) for d in range(1, 8)]
    assert [r["name"] for r in records] == trellon.picture_list(folder)[:1] + [
        "scene_001.bmp", "scene_002.bmp", "scene_003.bmp", "scene_004.bmp", "scene_006.bmp"]
    assert records[0]["gt_x"] is None and records[4]["distance"] is None
    with pytest.warns(RuntimeWarning):
        assert [dict(r, ms=0) for r in trellon.batch(folder, jobs=1)] == [
            dict(r, ms=0) for r in records]

    output = tmp_path / "module"
    assert trellon.write_report(records, output=output, csv=output / "module.csv") == mean
    assert csv_rows_without_ms((output / "module.csv").read_text()) == csv_rows_without_ms(cli_csv)
    for name in ("VP_Distance.txt", "VP_Accuracy.png"):
        assert (output / name).read_bytes() == (tmp_path / "cli" / name).read_bytes(), name


def csv_records(text):
    """The CSV's rows as batch records: every field typed as the module gives it, ms left out."""
    rows = []
    for row in csv.DictReader(io.StringIO(text)):
        record = {"name": row["name"], "method": row["method"], "source": row["source"],
                  "found": row["found"] == "true"}
        for key in ("width", "height", "x", "y", "gt_x", "gt_y"):
            record[key] = int(row[key]) if row[key] else None
        for key in ("score", "distance"):
            record[key] = float(row[key]) if row[key] else None
        rows.append(record)
    return rows


@pytest.mark.parametrize("method", ["texture", "fused"])
def test_a_batch_of_another_method_equals_the_command_line_row_for_row(cli, folder, tmp_path,
                                                                      method):
    run = subprocess.run([cli, "batch", "--method", method, "--output", str(tmp_path / "cli"),
                          "--csv", str(tmp_path / "cli.csv"), str(folder)],
                         capture_output=True, text=True)
    assert run.returncode == 3, run.stderr
    cli_csv = (tmp_path / "cli.csv").read_text()
    with pytest.warns(RuntimeWarning):
        records = trellon.batch(folder, method=method, jobs=2)
    # The folder travels with the records, not in the CSV.
    assert {r["folder"] for r in records} == {os.fspath(folder)}
    assert [{k: v for k, v in r.items() if k not in ("ms", "folder")}
            for r in records] == csv_records(cli_csv)
    assert all(r["method"] == method for r in records)
    # ms as the CSV writes it: two decimals.
    assert all(round(r["ms"], 2) == r["ms"] for r in records)
    # The report keeps the method, and so every file equals the command line's.
    output = tmp_path / "module"
    assert trellon.write_report(records, output=output, csv=output / "m.csv") == (
        run.stdout.splitlines()[-1])
    assert csv_rows_without_ms((output / "m.csv").read_text()) == csv_rows_without_ms(cli_csv)
    assert (output / "VP_Distance.txt").read_bytes() == (
        tmp_path / "cli" / "VP_Distance.txt").read_bytes()
    with pytest.raises(ValueError, match="unknown method 'hough'"):
        trellon.batch(folder, method="hough")


def test_timings_add_the_command_lines_stage_fields(cli, folder, tmp_path):
    files = tmp_path / "cli"
    run = subprocess.run([cli, "batch", "--method", "fused", "--timings", "--output", str(files),
                          "--csv", str(files / "b.csv"), "--json", str(files / "b.json"),
                          str(folder)], capture_output=True, text=True)
    assert run.returncode == 3, run.stderr
    with pytest.warns(RuntimeWarning):
        records = trellon.batch(folder, method="fused", jobs=2, timings=True)
    # The command line's records, field for field and in its order, but for the folder, which
    # travels with the records alone.
    own = [without_times({k: v for k, v in r.items() if k != "folder"}) for r in records]
    expected = [without_times(r) for r in json.loads((files / "b.json").read_text())]
    assert own == expected and [list(r) for r in own] == [list(r) for r in expected]
    assert any(k.endswith("_ms") for k in own[0])
    assert all(round(v, 2) == v for r in records for k, v in r.items() if k.endswith("_ms"))
    # Handed back, the stage fields are the report's columns again.
    output = tmp_path / "module"
    trellon.write_report(records, output=output, csv=output / "m.csv", json=output / "m.json")
    assert csv_rows_without_ms((output / "m.csv").read_text()) == csv_rows_without_ms(
        (files / "b.csv").read_text())
    assert [without_times(r) for r in json.loads((output / "m.json").read_text())] == expected
    with pytest.raises(ValueError, match="'edges_vote_ms' must be a time of 0 ms or more"):
        trellon.write_report([dict(records[0], edges_vote_ms=-1.0)], output=tmp_path / "bad")
    with pytest.raises(TypeError, match="^timings must be True or False, not str$"):
        trellon.batch(folder, timings="no")


def test_progress_comes_in_order_from_the_calling_thread(folder):
    total = len(trellon.picture_list(folder))
    for run in range(5):
        calls = []
        with pytest.warns(RuntimeWarning):
            trellon.batch(folder, jobs=4, method=trellon.METHODS[run % 3],
                          progress=lambda d, t: calls.append((d, t, threading.get_ident())))
        assert [(d, t) for d, t, _ in calls] == [(d, total) for d in range(1, total + 1)], run
        assert {ident for _, _, ident in calls} == {threading.get_ident()}, run


def test_a_progress_that_raises_stops_the_batch(folder):
    calls = []

    def give_up(done, total):
        calls.append(done)
        if done == 2:
            raise LookupError("enough")

    with pytest.raises(LookupError, match="enough"):
        trellon.batch(folder, jobs=1, progress=give_up)
    assert calls == [1, 2]


def test_picture_list_is_the_dialog_order(tmp_path):
    for name in ("b.bmp", "A.BMP", "c.Bmp", "a.txt", "_x.bmp"):
        (tmp_path / name).write_bytes(b"")
    os.mkdir(tmp_path / "sub.bmp")
    assert trellon.picture_list(tmp_path) == ["_x.bmp", "A.BMP", "b.bmp", "c.Bmp"]
    assert trellon.picture_list(str(tmp_path / "sub.bmp")) == []


def test_read_ground_truth(tmp_path):
    lines = "one\ntwo\nthree\nfour\n"
    cases = {
        "good.txt": (lines + "268 134\n", (268, 134)),
        "windows.txt": (lines.replace("\n", "\r\n") + "3 4\r\n", (3, 4)),
        "short.txt": ("268 134\n", None),
        "zero.txt": (lines + "0 134\n", None),
        "words.txt": (lines + "x y\n", None),
    }
    for name, (text, _) in cases.items():
        (tmp_path / name).write_text(text)
    for name, (_, point) in cases.items():
        assert trellon.read_ground_truth(tmp_path / name) == point, name
    assert trellon.read_ground_truth(tmp_path / "missing.txt") is None
    assert trellon.read_ground_truth(tmp_path) is None


def test_accuracy_curve():
    curve = trellon.accuracy_curve([0, 5, 5.5, 200])
    assert curve.dtype == np.float64 and curve.shape == (101,)
    assert (curve[0], curve[4], curve[5], curve[6], curve[100]) == (0.25, 0.25, 0.5, 0.75, 0.75)
    assert not trellon.accuracy_curve([]).any()


def test_line_segments_of_a_square():
    gray = np.zeros((100, 120))
    gray[30:70, 40:80] = 255.0
    segments = trellon.detect_line_segments(gray)
    assert segments.dtype == np.float64 and segments.shape[1] == 7 and len(segments) >= 4
    lengths = np.hypot(segments[:, 2] - segments[:, 0], segments[:, 3] - segments[:, 1])
    assert np.all(lengths > 30) and np.all(lengths < 45)
    # End points lie on the square's outline, between the edge pixels.
    on_x = np.isclose(segments[:, [0, 2]], 39.5, atol=1) | np.isclose(segments[:, [0, 2]], 79.5, atol=1)
    on_y = np.isclose(segments[:, [1, 3]], 29.5, atol=1) | np.isclose(segments[:, [1, 3]], 69.5, atol=1)
    assert np.all(on_x | on_y)
    assert np.all(segments[:, 6] > 0)
    # A view and a refused call in between change nothing.
    with pytest.raises(ValueError):
        trellon.detect_line_segments(gray, scale=-1)
    wide = np.zeros((100, 240))
    wide[:, ::2] = gray
    np.testing.assert_array_equal(trellon.detect_line_segments(wide[:, ::2]), segments)
