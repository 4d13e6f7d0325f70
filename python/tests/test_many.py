"""estimate_many equals estimating one by one; the evidence arrays describe the estimate."""

import os
import pathlib

import cv2
import numpy as np
import pytest

import trellon


@pytest.mark.parametrize("method", trellon.METHODS)
def test_estimate_many_equals_one_by_one(method, scenes):
    estimator = trellon.Estimator(method)
    pictures = [cv2.imread(s) for s in scenes]
    # Arrays, paths, a view and a path-like, mixed.
    inputs = pictures + scenes + [pictures[0][10:-10, 20:-20]] + [os.path.abspath(scenes[1])]
    expected = [estimator.estimate(p)[:4] for p in pictures]
    expected += [estimator.estimate_file(s)[:4] for s in scenes]
    expected += [estimator.estimate(inputs[-2])[:4], expected[1]]
    calls = []
    for jobs in (None, 1, 3):
        many = estimator.estimate_many(inputs, jobs=jobs, progress=lambda d, t: calls.append((d, t)))
        assert all(isinstance(e, trellon.Estimate) and e.ms > 0 for e in many)
        assert [e[:4] for e in many] == expected, jobs
        assert [e.path for e in many] == [None] * len(pictures) + scenes + [None, inputs[-1]]
    assert calls == [(d, len(inputs)) for d in range(1, len(inputs) + 1)] * 3
    rgb = [p[:, :, ::-1] for p in pictures]
    assert [e[:4] for e in estimator.estimate_many(rgb, channels="rgb")] == expected[:len(pictures)]
    assert estimator.estimate_many([]) == []


def test_each_estimate_names_its_path_for_a_table(scenes):
    import pickle

    import pandas

    many = trellon.Estimator().estimate_many([pathlib.Path(scenes[0]), scenes[1]])
    table = pandas.DataFrame([e._asdict() for e in many])
    assert list(table.columns) == ["path", "x", "y", "score", "found", "ms", "method", "source",
                                   "timings"]
    assert list(table["path"]) == scenes[:2]
    copy = pickle.loads(pickle.dumps(many[0]))
    assert copy.path == scenes[0] and copy.timings == many[0].timings
    assert "path=" in repr(many[0])
    x, y, score, found, ms = many[0]  # it still unpacks as an Estimate


@pytest.mark.parametrize("bar", ["with its total", "without one"])
def test_a_tqdm_bar_is_a_progress(scenes, bar):
    from tqdm import tqdm

    with tqdm(total=len(scenes) if bar == "with its total" else None, disable=False,
              file=open(os.devnull, "w")) as shown:
        trellon.Estimator().estimate_many(scenes, progress=shown)
        assert (shown.n, shown.total) == (len(scenes), len(scenes))
    with tqdm(file=open(os.devnull, "w")) as shown:
        trellon.batch(os.path.dirname(scenes[0]), progress=shown)
        assert shown.n == shown.total > 0


def test_estimate_many_refuses(scenes, tmp_path):
    estimator = trellon.Estimator()
    picture = cv2.imread(scenes[0])
    with pytest.raises(FileNotFoundError, match="missing.bmp"):
        estimator.estimate_many([picture, str(tmp_path / "missing.bmp"), scenes[0]])
    with pytest.raises(TypeError, match=r"uint8.*\(image \* 255\).round\(\)"):
        estimator.estimate_many([picture, picture.astype(np.float32)])
    with pytest.raises(TypeError, match=r"uint16.*\(image >> 8\)"):
        estimator.estimate_many([picture.astype(np.uint16)])
    # One path is not a list of its letters.
    for one in (scenes[0], scenes[0].encode(), pathlib.Path(scenes[0])):
        with pytest.raises(TypeError, match="not one .*estimate_file"):
            estimator.estimate_many(one)
    with pytest.raises(TypeError, match="progress must be callable"):
        estimator.estimate_many([picture], progress=3)
    with pytest.raises(ValueError, match="jobs"):
        estimator.estimate_many([picture], jobs=0)
    # The Estimator is usable afterwards.
    assert estimator.estimate(picture).found


def test_edge_evidence_is_what_the_vote_used(scenes, cli, tmp_path):
    import subprocess

    estimator = trellon.Estimator()
    with pytest.raises(RuntimeError, match="no evidence yet"):
        estimator.evidence()
    estimate = estimator.estimate_file(scenes[0])
    evidence = estimator.evidence()
    assert set(evidence) == {"method", "long_line_pixels", "lines"}
    pixels, lines = evidence["long_line_pixels"], evidence["lines"]
    assert pixels.dtype == np.int32 and pixels.shape[1] == 2 and len(pixels) > 100
    assert lines.dtype == np.float32 and lines.shape[1] == 4 and len(lines) > 4
    # Every long-line pixel is an edge pixel of the command line's "line seg.bmp" (black on white),
    # in the picture's grid.
    subprocess.run([cli, "estimate", "--inspect", str(tmp_path), scenes[0]], check=True,
                   capture_output=True)
    segments = cv2.imread(str(tmp_path / "line seg.bmp"), cv2.IMREAD_GRAYSCALE)
    assert not segments[pixels[:, 1], pixels[:, 0]].any()
    # Lines pass through the edge estimate, which lies one pixel right and below in its vote's
    # frame: several within a pixel.
    x0, y0, x1, y1 = lines.T
    ex, ey = estimate.x - 1, estimate.y - 1
    distance = np.abs((y1 - y0) * (ex - x0) - (x1 - x0) * (ey - y0)) / np.hypot(x1 - x0, y1 - y0)
    assert (distance < 1).sum() >= 3
    # After estimate_many there is no single estimate to describe.
    estimator.estimate_many(scenes[:2])
    with pytest.raises(RuntimeError, match="latest call was estimate_many.*several workers"):
        estimator.evidence()


@pytest.mark.parametrize("method", ["texture", "fused"])
def test_texture_evidence_peaks_at_the_texture_estimate(method, scenes):
    texture = trellon.Estimator("texture")
    estimator = trellon.Estimator(method)
    for scene in scenes:
        point = texture.estimate_file(scene)
        estimator.estimate_file(scene)
        evidence = estimator.evidence()
        assert ("lines" in evidence) == (method == "fused")
        scores, xs, ys = evidence["texture_scores"], evidence["texture_x"], evidence["texture_y"]
        assert scores.dtype == np.float32 and scores.shape == (len(ys), len(xs))
        assert np.all(np.diff(xs) > 0) and np.all(np.diff(ys) > 0)
        row, column = np.unravel_index(scores.argmax(), scores.shape)
        # The point is refined from the best candidate: within two grid steps of it.
        step_x, step_y = (xs[-1] - xs[0]) / (len(xs) - 1), (ys[-1] - ys[0]) / (len(ys) - 1)
        assert abs(xs[column] - point.x) <= 2 * step_x and abs(ys[row] - point.y) <= 2 * step_y
        assert scores.max() == np.float32(point.score)
