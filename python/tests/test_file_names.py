"""File names are bytes: a folder whose names are not UTF-8, hold a line end or look like a
spreadsheet formula goes through the module, its files and the Dask batch like any other."""

import json
import os
import pathlib
import subprocess

import pytest

import trellon
from conftest import render_scenes
from trellon import dask_batch

# The pictures' names as the file system holds them (with a ground truth beside each).
NAMES = [b"caf\xe9.bmp", b"=cmd.bmp", b"two\nlines.bmp", b"gr\xc3\xbcn.bmp"]
UNREADABLE = b"broken\xff\x1b[2J.bmp"
UNREADABLE_SHOWN = "broken\\xff\\x1b[2J.bmp"


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    folder = os.fsencode(tmp_path_factory.mktemp("names"))
    scenes = render_scenes(tmp_path_factory.mktemp("scenes"), len(NAMES))
    for scene, name in zip(scenes, NAMES):
        os.rename(scene, os.path.join(folder, name))
        os.rename(scene[:-4] + ".txt", os.path.join(folder, name[:-4] + b".txt"))
    with open(os.path.join(folder, UNREADABLE), "wb") as broken:
        broken.write(b"BM")
    return folder


def test_every_path_form_names_the_same_file(folder):
    names = trellon.picture_list(folder)
    assert [os.fsencode(n) for n in names] == sorted([*NAMES, UNREADABLE], key=bytes.lower)
    assert trellon.picture_list(os.fsdecode(folder)) == names
    picture = os.path.join(folder, NAMES[0])
    estimates = {trellon.estimate_file(p)[:4]
                 for p in (picture, os.fsdecode(picture), pathlib.Path(os.fsdecode(picture)))}
    assert len(estimates) == 1
    assert trellon.read_ground_truth(os.fsdecode(picture)[:-4] + ".txt") is not None
    with pytest.raises(ValueError, match="NUL"):
        trellon.estimate_file(os.fsdecode(picture) + "\0.bmp")
    with pytest.raises(ValueError, match=r"cannot read picture .*broken\\xff\\x1b\[2J\.bmp: "):
        trellon.estimate_file(os.path.join(folder, UNREADABLE))


def test_batch_records_and_their_files_keep_every_name(cli, folder, tmp_path):
    with pytest.warns(RuntimeWarning) as warnings:
        records = trellon.batch(folder, jobs=2)
    assert [str(w.message) for w in warnings] == [
        "cannot read picture " + trellon._trellon._printable_name(folder) + "/" + UNREADABLE_SHOWN
        + ": not a picture that can be decoded (cut off, damaged, or another kind of file)"]
    assert sorted(os.fsencode(r["name"]) for r in records) == sorted(NAMES)
    assert all(r["distance"] is not None for r in records)

    trellon.write_report(records, output=tmp_path, csv=tmp_path / "r.csv", json=tmp_path / "r.json",
                         html=tmp_path / "r.html", pictures=folder)
    with open(tmp_path / "r.json", encoding="utf-8") as f:
        written = json.load(f)
    assert [os.fsencode(r["name"]) for r in written] == [os.fsencode(r["name"]) for r in records]
    # The records go back in as they came out, and trellon-cli reads the CSV to the same report.
    assert trellon.write_report(written, output=tmp_path / "again") == trellon.write_report(
        records, output=tmp_path / "once")
    report = subprocess.run([cli, "report", "--output", str(tmp_path / "cli"), "--html",
                             str(tmp_path / "cli.html"), "--pictures", folder, tmp_path / "r.csv"],
                            capture_output=True)
    assert report.returncode == 0, report.stderr
    assert (tmp_path / "cli" / "VP_Distance.txt").read_bytes() == (
        tmp_path / "VP_Distance.txt").read_bytes()
    assert (tmp_path / "cli.html").read_bytes().count(b"data:image/jpeg") == len(NAMES)


def test_the_dask_batch_writes_what_the_command_line_writes(cli, folder, tmp_path, capfd):
    run = subprocess.run([cli, "batch", "--output", str(tmp_path / "cli"), "--json",
                          str(tmp_path / "cli.json"), folder], capture_output=True)
    assert run.returncode == 3
    status = dask_batch.main([os.fsdecode(folder), "--workers", "2", "--output",
                              str(tmp_path / "dask"), "--json", str(tmp_path / "dask.json")])
    out, err = capfd.readouterr()
    assert status == 3 and out.encode() == run.stdout
    assert f"cannot read picture {trellon._trellon._printable_name(folder)}/{UNREADABLE_SHOWN}: " in err

    def records(path):
        with open(path, encoding="utf-8") as f:
            return [dict(r, ms=0) for r in json.load(f)]

    assert records(tmp_path / "dask.json") == records(tmp_path / "cli.json")
    assert sorted(os.fsencode(r["name"]) for r in records(tmp_path / "dask.json")) == sorted(NAMES)
