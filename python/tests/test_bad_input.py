"""Wrong input raises the named exception with a clear message; nothing crashes the interpreter
or returns a silent (0, 0)."""

import os
import subprocess

import numpy as np
import pytest

import trellon

PICTURE = np.zeros((24, 32, 3), np.uint8)

ARRAYS = [
    (None, TypeError, "not None"),
    ([[1, 2], [3, 4]], TypeError, "NumPy array"),
    ("picture.bmp", TypeError, "NumPy array"),
    (PICTURE.astype(np.float32), TypeError, "uint8"),
    (PICTURE.astype(np.int16), TypeError, "uint8"),
    (PICTURE.astype(bool), TypeError, "uint8"),
    (np.zeros(100, np.uint8), ValueError, "100"),
    (np.zeros((4, 4, 3, 1), np.uint8), ValueError, "4 x 4 x 3 x 1"),
    (np.zeros((4, 4, 2), np.uint8), ValueError, "4 x 4 x 2"),
    (np.zeros((0, 4, 3), np.uint8), ValueError, "empty"),
    (np.zeros((4, 0), np.uint8), ValueError, "empty"),
    (np.uint8(7), TypeError, "NumPy array"),
    (np.array(7, np.uint8), ValueError, "scalar"),
]


@pytest.mark.parametrize("image,error,words", ARRAYS)
def test_estimate_refuses(image, error, words):
    with pytest.raises(error, match=words):
        trellon.Estimator().estimate(image)


def test_an_object_numpy_can_view_is_its_array():
    class Tensor:  # as a PIL image or a CPU tensor offers itself
        def __array__(self, dtype=None):
            return PICTURE

    assert trellon.Estimator().estimate(Tensor())[:4] == trellon.Estimator().estimate(PICTURE)[:4]


def unreadable_files(folder):
    """name -> (path, exception): one file of each kind the command line refuses."""
    os.mkdir(folder / "folder.bmp")
    (folder / "empty.bmp").write_bytes(b"")
    (folder / "text.bmp").write_bytes(b"not a picture\n")
    (folder / "cut.bmp").write_bytes(b"BM" + bytes(40))
    os.mkfifo(folder / "pipe.bmp")
    return {
        "missing": (str(folder / "missing.bmp"), FileNotFoundError),
        "folder": (str(folder / "folder.bmp"), IsADirectoryError),
        "empty": (str(folder / "empty.bmp"), ValueError),
        "text": (str(folder / "text.bmp"), ValueError),
        "cut off": (str(folder / "cut.bmp"), ValueError),
        "pipe": (str(folder / "pipe.bmp"), ValueError),
    }


def test_unreadable_files_raise_the_command_line_reason(cli, tmp_path):
    files = unreadable_files(tmp_path)
    paths = [path for path, _ in files.values()]
    run = subprocess.run([cli, "estimate", *paths], capture_output=True, text=True)
    assert run.returncode == 1 and run.stdout == ""
    # OpenCV's decoders add lines of their own.
    cli_lines = [line for line in run.stderr.splitlines() if line.startswith("trellon-cli")]
    assert len(cli_lines) == len(files)
    estimator = trellon.Estimator()
    for (path, error), cli_line in zip(files.values(), cli_lines):
        with pytest.raises(error) as raised:
            estimator.estimate_file(path)
        assert "trellon-cli estimate: " + str(raised.value) == cli_line
        with pytest.raises(error):
            trellon.estimate_file(path)
    with pytest.raises(TypeError, match="path"):
        estimator.estimate_file(12)


def test_unknown_method_names_the_accepted_ones():
    accepted = ", ".join(f"'{name}'" for name in trellon.METHODS)
    with pytest.raises(ValueError, match=f"'hough'.*accepted: {accepted}$"):
        trellon.Estimator(method="hough")
    assert trellon.METHODS[:4] == ("edges", "texture", "fused", "surface")


GRAY = np.zeros((40, 50))
NAN = float("nan")
DETECTOR_CALLS = [
    (dict(gray=GRAY.astype(np.uint8)), TypeError, "float64"),
    (dict(gray=[[0.0, 1.0]]), TypeError, "float64"),
    (dict(gray=np.zeros((4, 4, 1))), ValueError, "H x W"),
    (dict(gray=np.zeros((0, 4))), ValueError, "empty"),
    # Each setting outside its range is refused with the range, before the detector runs.
    (dict(gray=GRAY, scale=0), ValueError, r"scale must be in \[0.05, 4\] .*not 0$"),
    (dict(gray=GRAY, scale=0.049), ValueError, r"scale must be in \[0.05, 4\]"),
    (dict(gray=GRAY, scale=1e12), ValueError, r"scale must be in \[0.05, 4\]"),
    (dict(gray=GRAY, scale=NAN), ValueError, "scale must be in .*not nan"),
    (dict(gray=GRAY, scale=0.5, sigma_scale=-1), ValueError, r"sigma_scale must be in \(0, 4\]"),
    (dict(gray=GRAY, sigma_scale=1e6), ValueError, r"sigma_scale must be in \(0, 4\]"),
    (dict(gray=GRAY, quant=-1), ValueError, r"quant must be in \[0, inf\) \(grey levels\)"),
    (dict(gray=GRAY, quant=NAN), ValueError, r"quant must be in \[0, inf\)"),
    (dict(gray=GRAY, ang_th=180), ValueError, r"ang_th must be in \(0, 180\) \(degrees\)"),
    (dict(gray=GRAY, ang_th=NAN), ValueError, r"ang_th must be in \(0, 180\)"),
    (dict(gray=GRAY, nfa_threshold=NAN), ValueError, "nfa_threshold must be in"),
    (dict(gray=GRAY, density_th=1.5), ValueError, r"density_th must be in \[0, 1\]"),
    (dict(gray=GRAY, density_th=NAN), ValueError, r"density_th must be in \[0, 1\]"),
]


@pytest.mark.parametrize("call,error,words", DETECTOR_CALLS)
def test_detector_refuses(call, error, words):
    with pytest.raises(error, match=words):
        trellon.detect_line_segments(**call)


def test_detector_range_ends_keep_working():
    """The ends of each range still detect (a range too tight would refuse real settings)."""
    gray = np.zeros((40, 50))
    gray[10:30, 10:40] = 255.0
    for settings in (dict(scale=0.05), dict(scale=4), dict(sigma_scale=4, scale=0.5),
                     dict(quant=0), dict(ang_th=1), dict(ang_th=179), dict(density_th=0),
                     dict(density_th=1), dict(nfa_threshold=-1e300)):
        assert trellon.detect_line_segments(gray, **settings).shape[1] == 7, settings


def test_helpers_refuse(tmp_path):
    with pytest.raises(FileNotFoundError):
        trellon.picture_list(tmp_path / "missing")
    (tmp_path / "file").write_text("x")
    with pytest.raises(NotADirectoryError):
        trellon.batch(tmp_path / "file")
    for jobs in (0, -1, 1.5, "2"):
        with pytest.raises(ValueError, match="jobs"):
            trellon.batch(tmp_path, jobs=jobs)
    with pytest.raises(TypeError, match="progress"):
        trellon.batch(tmp_path, progress=3)
    with pytest.raises(TypeError, match="numbers"):
        trellon.accuracy_curve(["far"])
    for bad in (float("nan"), -0.5, float("-inf")):
        with pytest.raises(ValueError, match="0 or more pixels"):
            trellon.accuracy_curve([1.0, bad])
    with pytest.raises(ValueError, match="channels must be 'bgr'.*or 'rgb'"):
        trellon.Estimator().estimate(PICTURE, channels="RGB")
    with pytest.raises(KeyError, match="'gt_x'"):
        trellon.write_report([{"name": "a.bmp", "width": 1, "height": 1, "x": 0, "y": 0,
                               "score": 0.0, "found": False, "ms": 0.0}], output=tmp_path)
