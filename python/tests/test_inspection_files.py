"""Every call that writes inspection bitmaps has them on disk, all of them and all of the picture
it estimated, when it returns: from Python and from trellon-cli estimate --inspect, per method.
Each check reads the folder right at the return and compares it, file by file, with the bitmaps
trellon-cli leaves for that picture alone in a fresh folder."""

import os
import subprocess

import cv2
import pytest

import trellon


def folder_bytes(folder):
    contents = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            contents[name] = f.read()
    return contents


@pytest.fixture(scope="module", params=trellon.METHODS)
def bitmaps_alone(request, scenes, cli, tmp_path_factory):
    """The method, two pictures, and the bitmaps each leaves alone."""
    method, pictures = request.param, scenes[:2]
    alone = []
    for picture in pictures:
        folder = tmp_path_factory.mktemp("alone")
        subprocess.run([cli, "estimate", "--method", method, "--inspect", str(folder), picture],
                       check=True, capture_output=True)
        alone.append(folder_bytes(folder))
    assert "VP mark.bmp" in alone[0] and alone[0]["VP mark.bmp"] != alone[1]["VP mark.bmp"]
    return method, pictures, alone


def differences(found, expected):
    missing = sorted(set(expected) - set(found))
    other = sorted(n for n in expected if n in found and found[n] != expected[n])
    return {"missing": missing, "of another picture": other, "extra": sorted(set(found) - set(expected))}


NO_DIFFERENCE = {"missing": [], "of another picture": [], "extra": []}

# Each call estimates picture i of the two (an array, a file, a list of one).
CALLS = {
    "estimate": lambda estimator, picture: estimator.estimate(cv2.imread(picture)),
    "estimate(rgb)": lambda estimator, picture: estimator.estimate(
        cv2.imread(picture)[:, :, ::-1], channels="rgb"),
    "estimate_file": lambda estimator, picture: estimator.estimate_file(picture),
    "estimate_many": lambda estimator, picture: estimator.estimate_many([picture]),
}


def test_python_calls_leave_their_pictures_bitmaps(bitmaps_alone, tmp_path):
    method, pictures, alone = bitmaps_alone
    estimator = trellon.Estimator(method, inspect_dir=tmp_path)
    table = []
    for call, run in CALLS.items():
        for i in (0, 1, 0):  # each picture after the other's bitmaps
            run(estimator, pictures[i])
            table.append((call, i, differences(folder_bytes(tmp_path), alone[i])))
    assert [row for row in table if row[2] != NO_DIFFERENCE] == []


def test_command_line_leaves_its_pictures_bitmaps_when_it_prints(bitmaps_alone, cli, tmp_path):
    method, pictures, alone = bitmaps_alone
    table = []
    for i in (0, 1, 0):
        # The folder is read as soon as the picture's line comes, before the program ends.
        with subprocess.Popen([cli, "estimate", "--method", method, "--inspect", str(tmp_path),
                               pictures[i]], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True) as program:
            line = program.stdout.readline()
            table.append((i, differences(folder_bytes(tmp_path), alone[i])))
            program.stdout.read()
        assert program.returncode == 0 and line.endswith(pictures[i] + "\n")
    assert [row for row in table if row[1] != NO_DIFFERENCE] == []


def test_console_line_goes_through_python_stderr(scenes, tmp_path, capsys):
    # A notebook shows sys.stderr; the process's own standard error is the server's terminal.
    estimator = trellon.Estimator("edges", inspect_dir=tmp_path)
    estimator.estimate_file(scenes[0])
    estimator.estimate_many(scenes[:2])
    lines = capsys.readouterr().err.splitlines()
    assert len(lines) == 3 and all(line.startswith("Num Line Seg: ") for line in lines)
