"""A picture bomb (a tiny file whose header declares a huge picture) among good pictures: refused
by its header with its size named, as the command line names it; the others are estimated."""

import os
import struct
import subprocess
import sys
import zlib

import numpy as np
import pytest

import trellon
from conftest import render_scenes
from trellon import dask_batch

BOMB_SIZE = "too large: 30000 x 20000 (600000000 pixels, above the limit of 100000000)"


def png_declaring(width, height):
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0" * 64))
            + chunk(b"IEND", b""))


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    """Three scenes with ground truth and, between them in list order, the bomb."""
    folder = tmp_path_factory.mktemp("bomb")
    render_scenes(folder, 3)
    (folder / "scene_002b.bmp").write_bytes(png_declaring(30000, 20000))
    return folder


def test_estimate_file_names_the_size_as_the_command_line_does(cli, folder):
    bomb = str(folder / "scene_002b.bmp")
    run = subprocess.run([cli, "estimate", bomb], capture_output=True, text=True)
    assert run.returncode == 1
    with pytest.raises(ValueError, match=BOMB_SIZE.replace("(", r"\(").replace(")", r"\)")) as e:
        trellon.estimate_file(bomb)
    assert run.stderr == "trellon-cli estimate: " + str(e.value) + "\n"
    # A raised limit lets it through to the decoder, which finds it damaged.
    with pytest.raises(ValueError, match="not a picture that can be decoded"):
        trellon.estimate_file(bomb, max_pixels=10**9)


def test_estimate_many_keeps_the_others_and_names_the_bomb(folder):
    scenes = sorted(str(p) for p in folder.glob("scene_00?.bmp"))
    bomb = str(folder / "scene_002b.bmp")
    estimator = trellon.Estimator(max_pixels=640 * 480)
    wide = np.zeros((480, 641, 3), np.uint8)  # one column above the limit
    with pytest.warns(RuntimeWarning) as warned:
        estimates = estimator.estimate_many([scenes[0], bomb, wide, scenes[1]], jobs=2)
    assert estimates[1] is None and estimates[2] is None
    assert estimates[0] == estimator.estimate_file(scenes[0])._replace(ms=estimates[0].ms)
    assert estimates[3] == estimator.estimate_file(scenes[1])._replace(ms=estimates[3].ms)
    messages = [str(w.message) for w in warned]
    assert any(bomb in m and "too large: 30000 x 20000" in m for m in messages), messages
    assert any(m.startswith("picture 2 of estimate_many: ") and "641 x 480" in m
               for m in messages), messages
    with pytest.raises(ValueError, match="too large: 641 x 480"):
        estimator.estimate(wide)


def test_batch_and_the_dask_batch_score_the_others_and_write_every_file(folder, tmp_path, capfd):
    with pytest.warns(RuntimeWarning, match="scene_002b.bmp: " + BOMB_SIZE[:24]):
        records = trellon.batch(folder, jobs=2)
    assert [r["name"] for r in records] == ["scene_001.bmp", "scene_002.bmp", "scene_003.bmp"]
    assert all(r["distance"] is not None for r in records)

    status = dask_batch.main([str(folder), "--workers", "1", "--output", str(tmp_path), "--csv",
                              str(tmp_path / "d.csv"), "--json", str(tmp_path / "d.json")])
    _, err = capfd.readouterr()
    assert status == 3
    assert f"cannot read picture {folder / 'scene_002b.bmp'}: {BOMB_SIZE}" in err
    assert "pictures: 3 processed, 3 scored, 1 unreadable" in err
    for name in ("VP_Distance.txt", "VP_Accuracy.png", "d.csv", "d.json"):
        assert os.path.getsize(tmp_path / name) > 0, name
    assert len((tmp_path / "d.csv").read_text().splitlines()) == 4


@pytest.mark.parametrize("value", [0, -1, True, 1.5, "100"])
def test_the_limit_is_a_whole_number_of_at_least_one(folder, value):
    for call in (lambda: trellon.Estimator(max_pixels=value),
                 lambda: trellon.batch(folder, max_pixels=value),
                 lambda: trellon.estimate_video(folder / "none.avi", max_pixels=value)):
        with pytest.raises(ValueError, match="max_pixels must be a whole number of at least 1"):
            call()


# Run in a child whose address space is capped: enough for the interpreter, the module and a
# 640 x 480 estimate (about 350 MB at most), not for a 6000 x 4500 one (about 950 MB more).
# OpenCV's own thread pool, which ends the program when it cannot start a thread (the cap leaves
# little room for stacks), is kept to the calling thread, as the Dask batch keeps it.
CAPPED = """
import resource, sys, warnings
cap = 900 << 20
resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
import numpy as np
import trellon
trellon._trellon._set_opencv_threads(1)
scene, = sys.argv[1:]
big = np.full((4500, 6000, 3), 120, np.uint8)
# One thread: helper threads would need stacks the cap may not leave room for.
estimator = trellon.Estimator(threads=1)
try:
    estimator.estimate(big)
except MemoryError as error:
    print("MemoryError:", error)
with warnings.catch_warnings(record=True) as warned:
    warnings.simplefilter("always")
    estimates = estimator.estimate_many([scene, big, scene], jobs=1)
print([e is not None and e.found for e in estimates])
print([str(w.message) for w in warned])
alone = estimator.estimate_file(scene)
print(estimates[0]._replace(ms=0) == estimates[2]._replace(ms=0) == alone._replace(ms=0))
"""


def test_running_out_of_memory_is_that_pictures_failure(folder):
    scene = str(folder / "scene_001.bmp")
    run = subprocess.run([sys.executable, "-c", CAPPED, scene], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    named = "out of memory estimating it (6000 x 4500)"
    assert lines[0].startswith("MemoryError: cannot estimate the picture: " + named), lines
    assert lines[1] == "[True, False, True]"
    assert named in lines[2] and "picture 1 of estimate_many" in lines[2], lines
    assert lines[3] == "True"
