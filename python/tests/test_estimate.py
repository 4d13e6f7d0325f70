"""The module's estimates equal trellon-cli estimate's, whatever the array layout."""

import os

import cv2
import numpy as np
import pytest

import trellon
from conftest import cli_estimates


def as_tuple(estimate):
    return (estimate.x, estimate.y, np.float32(estimate.score), estimate.found)


def cli_tuple(values):
    x, y, score, found = values
    return (x, y, np.float32(score), found)


def bgra(image):
    # An alpha that varies, so that a conversion that used it would show.
    alpha = np.arange(image.shape[0] * image.shape[1], dtype=np.uint8).reshape(image.shape[:2])
    return np.dstack([image, alpha])


# Each layout: the array handed to estimate() and the file trellon-cli reads for it. A file
# holds what the command line would read: gray and 4-channel bitmaps, and the pixels of a view.
LAYOUTS = {
    "bgr": lambda image: image,
    "gray": lambda image: cv2.cvtColor(image, cv2.COLOR_BGR2GRAY),
    "gray with one channel axis": lambda image: cv2.cvtColor(image, cv2.COLOR_BGR2GRAY)[:, :, None],
    "bgra": bgra,
    "crop (rows strided)": lambda image: image[9:-7, 13:-11],
    "every other pixel": lambda image: image[::2, ::2],
    "channels reversed": lambda image: image[:, :, ::-1],
    "fortran order": np.asfortranarray,
    # Each row starts one pixel before the end of the row above (a sheared view, which cv::Mat
    # cannot hold).
    "overlapping rows": lambda image: np.lib.stride_tricks.as_strided(
        image, strides=(image.strides[0] - 3, 3, 1), writeable=False),
}

CONTIGUOUS = ("bgr", "gray", "gray with one channel axis", "bgra")


@pytest.mark.parametrize("layout", LAYOUTS)
def test_equals_command_line(layout, scenes, cli, tmp_path):
    estimator = trellon.Estimator()
    files, expected = [], []
    for i, scene in enumerate(scenes):
        array = LAYOUTS[layout](cv2.imread(scene, cv2.IMREAD_UNCHANGED))
        assert array.flags.c_contiguous == (layout in CONTIGUOUS)
        path = str(tmp_path / f"{i}.bmp")
        assert cv2.imwrite(path, np.ascontiguousarray(array))
        files.append(path)
        expected.append(as_tuple(estimator.estimate(array)))
    from_cli = cli_estimates(cli, files)
    assert [cli_tuple(from_cli[f]) for f in files] == expected
    assert all(found for (_, _, _, found) in expected)


@pytest.mark.parametrize("method", ["texture", "fused"])
def test_other_methods_equal_command_line(method, scenes, cli):
    estimator = trellon.Estimator(method=method)
    results = [as_tuple(estimator.estimate(cv2.imread(s))) for s in scenes]
    from_cli = cli_estimates(cli, scenes, method)
    assert results == [cli_tuple(from_cli[s]) for s in scenes]
    assert all(found for (_, _, _, found) in results)


def test_files_equal_command_line_and_result_is_read_only(scenes, cli):
    estimator = trellon.Estimator()
    results = [estimator.estimate_file(s) for s in scenes]
    from_cli = cli_estimates(cli, scenes)
    assert [as_tuple(r) for r in results] == [cli_tuple(from_cli[s]) for s in scenes]
    assert as_tuple(trellon.estimate_file(scenes[0])) == as_tuple(results[0])
    assert all(r.ms > 0 for r in results)
    with pytest.raises(AttributeError):
        results[0].x = 1
    with pytest.raises(AttributeError):
        results[0].extra = 1


def test_inspection_bitmaps_only_when_asked(scenes, cli, tmp_path, monkeypatch):
    import subprocess

    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("TRELLON_OUTPUT_DIR", str(tmp_path / "output"))
    image = cv2.imread(scenes[0])
    trellon.Estimator().estimate(image)
    trellon.Estimator().estimate_file(scenes[0])
    assert os.listdir(tmp_path) == []

    subprocess.run([cli, "estimate", "--inspect", str(tmp_path / "cli"), scenes[0]], check=True,
                   capture_output=True)
    trellon.Estimator(inspect_dir=tmp_path / "array").estimate(image)
    trellon.Estimator(inspect_dir=str(tmp_path / "file")).estimate_file(scenes[0])
    names = sorted(os.listdir(tmp_path / "cli"))
    assert "VP mark.bmp" in names and "phase.bmp" in names
    for folder in ("array", "file"):
        assert sorted(os.listdir(tmp_path / folder)) == names
        for name in names:
            with open(tmp_path / "cli" / name, "rb") as a, open(tmp_path / folder / name, "rb") as b:
                assert a.read() == b.read(), (folder, name)


def test_a_picture_too_small_for_the_texture_method_says_why(scenes):
    import warnings

    small = cv2.resize(cv2.imread(scenes[0]), (300, 225))
    with pytest.warns(RuntimeWarning, match="at least 320 x 240 pixels, and this one is 300 x 225"):
        assert not trellon.Estimator("texture").estimate(small).found
    with pytest.warns(RuntimeWarning, match="300 x 225"):
        trellon.Estimator("texture").estimate_many([small])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        trellon.Estimator("edges").estimate(small)
        trellon.Estimator("fused").estimate(small)
        trellon.Estimator("texture").estimate(cv2.resize(small, (320, 240)))
