"""Shared fixtures: the command line and the scene generator that CMake names, and scenes
rendered once per test session."""

import csv
import io
import os
import subprocess

import pytest

CLI = os.environ.get("TRELLON_CLI", "")
SCENES = os.environ.get("TRELLON_SCENES", "")


def render_scenes(folder, count, width=640, height=480, seed=1):
    subprocess.run(
        [SCENES, "--count", str(count), "--width", str(width), "--height", str(height),
         "--seed", str(seed), str(folder)],
        check=True, stdout=subprocess.DEVNULL,
    )
    return sorted(str(p) for p in folder.glob("*.bmp"))


@pytest.fixture(scope="session")
def cli():
    assert os.access(CLI, os.X_OK), "TRELLON_CLI must name trellon-cli (ctest sets it)"
    return CLI


@pytest.fixture(scope="session")
def scenes(tmp_path_factory):
    """Paths of a few 640x480 scenes and a smaller one, so one Estimator sees a size change."""
    assert os.access(SCENES, os.X_OK), "TRELLON_SCENES must name trellon-scenes (ctest sets it)"
    big = render_scenes(tmp_path_factory.mktemp("scenes"), 4)
    small = render_scenes(tmp_path_factory.mktemp("small"), 1, 320, 240, seed=7)
    return big[:2] + small + big[2:]


def cli_estimates(cli, paths, method="edges"):
    """trellon-cli estimate --csv --method METHOD: path -> (x, y, score, found)."""
    out = subprocess.run([cli, "estimate", "--csv", "--method", method, *paths], check=True,
                         capture_output=True, text=True).stdout
    return {row["path"]: (int(row["x"]), int(row["y"]), float(row["score"]),
                          row["found"] == "true")
            for row in csv.DictReader(io.StringIO(out))}


def without_times(record):
    """The record with every time blanked (ms and the stages' STAGE_ms), its fields kept."""
    return {k: None if k == "ms" or k.endswith("_ms") else v for k, v in record.items()}


def csv_rows_without_ms(text):
    return [without_times(row) for row in csv.DictReader(io.StringIO(text))]
