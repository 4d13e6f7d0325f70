"""The methods' settings from Python: the names, values and checks of trellon-cli --set, on every
face that estimates."""

import json
import shutil
import subprocess

import cv2
import numpy as np
import pytest

import trellon

CHANGED = {"edges.canny_high_per_mean": 2.5, "edges.support_angle": np.float32(4)}
CLI_SET = ["--set", "edges.canny_high_per_mean=2.5", "--set", "edges.support_angle=4"]


def test_the_listing_is_the_command_lines(cli):
    listed = json.loads(subprocess.run([cli, "settings", "--json"], check=True,
                                       capture_output=True, text=True).stdout)
    assert [(s["name"], s["default"], s["allowed"], s["doc"]) for s in trellon.settings()] == [
        (row["name"], row["default"], row["range"], row["doc"]) for row in listed]
    # The defaults given back change nothing.
    everything = {s["name"]: s["default"] for s in trellon.settings()}
    assert trellon.Estimator(settings=everything).settings == {}


@pytest.fixture(scope="module")
def folder(scenes, tmp_path_factory):
    """Two 640x480 scenes in a folder of their own."""
    path = tmp_path_factory.mktemp("settings")
    for scene in scenes[:2]:
        shutil.copy(scene, path)
    return path


def test_every_face_estimates_with_the_command_lines_settings(cli, scenes, folder):
    def points(*options):
        out = subprocess.run([cli, "estimate", "--csv", *options, *scenes[:2]], check=True,
                             capture_output=True, text=True).stdout.splitlines()[1:]
        return [tuple(int(v) for v in line.split(",")[1:3]) for line in out]

    expected = points(*CLI_SET)
    assert expected != points(), "the settings must move these scenes' points"
    estimator = trellon.Estimator(settings=CHANGED)
    assert estimator.settings == {"edges.canny_high_per_mean": 2.5, "edges.support_angle": 4.0}
    faces = {
        "Estimator": [estimator.estimate_file(p)[:2] for p in scenes[:2]],
        "estimate_file": [trellon.estimate_file(p, settings=CHANGED)[:2] for p in scenes[:2]],
        "batch": [(r["x"], r["y"]) for r in trellon.batch(folder, jobs=2, settings=CHANGED)],
        "estimate_video": [
            (f.x, f.y)
            for f in trellon.estimate_video([cv2.imread(p) for p in scenes[:2]],
                                            settings=CHANGED)],
    }
    assert faces == {face: expected for face in faces}


@pytest.mark.parametrize("settings, error, message", [
    ({"edges.support_angle": 90}, ValueError, "edges.support_angle must be in [0.1, 45], not 90"),
    ({"edges.smoothing_size": 6}, ValueError,
     "edges.smoothing_size must be an odd whole number in [1, 31], not 6"),
    ({"surface.like_distance": float("nan")}, ValueError,
     "surface.like_distance must be in (0, 100], not nan"),
    ({"texture.minrise": 1}, TypeError,
     "unknown setting 'texture.minrise'; known settings: edges.smoothing_size, "),
    ({"edges.support_angle": "3"}, TypeError,
     "setting 'edges.support_angle' needs a number, not str"),
    ({"fusion.agreement": True}, TypeError, "setting 'fusion.agreement' needs a number, not bool"),
    ({3: 1}, TypeError, "a setting's name must be a str, not int"),
    ([("edges.support_angle", 3)], TypeError,
     "settings must be a mapping of setting names to numbers, not list"),
])
def test_every_face_refuses_what_the_command_line_refuses(scenes, folder, settings, error,
                                                          message):
    frame = np.zeros((480, 640, 3), np.uint8)
    faces = {
        "Estimator": lambda: trellon.Estimator("fused", settings=settings),
        "estimate_file": lambda: trellon.estimate_file(scenes[0], settings=settings),
        "batch": lambda: trellon.batch(folder, settings=settings),
        "estimate_video": lambda: trellon.estimate_video([frame], settings=settings),
    }
    for face, call in faces.items():
        with pytest.raises(error) as raised:
            call()
        assert str(raised.value).startswith(message), face
