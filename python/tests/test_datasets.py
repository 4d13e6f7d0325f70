"""Datasets as researchers bring them: PNG and JPEG folders with one labels file, pandas records,
and another method's predictions scored as Trellon's own."""

import math
import os

import cv2
import numpy as np
import pandas as pd
import pytest

import trellon
from conftest import render_scenes
from trellon import dask_batch


@pytest.fixture(scope="module")
def sets(tmp_path_factory):
    """The same scenes as BMP with .txt files, as PNG with one CSV, and as JPEG with JSON labels."""
    bmp = tmp_path_factory.mktemp("bmp")
    render_scenes(bmp, 5)
    png, jpg = tmp_path_factory.mktemp("png"), tmp_path_factory.mktemp("jpg")
    rows, points = [], {}
    for picture in sorted(bmp.glob("*.bmp")):
        image = cv2.imread(str(picture))
        cv2.imwrite(str(png / (picture.stem + ".png")), image)
        cv2.imwrite(str(jpg / (picture.stem + ".jpg")), image)
        x, y = trellon.read_ground_truth(picture.with_suffix(".txt"))
        rows.append(f"{picture.stem}.png,{x},{y}")
        points[picture.stem + ".jpg"] = [x, y]
    (png / "labels.csv").write_text("image,vp_x,vp_y\n" + "\n".join(rows) + "\n")
    (jpg / "labels.json").write_text(repr(points).replace("'", '"'))
    return bmp, png, jpg


def without(records, *keys):
    return [{k: v for k, v in r.items() if k not in keys} for r in records]


def renamed(records):
    return [dict(r, name=os.path.splitext(r["name"])[0]) for r in records]


def test_png_with_one_csv_gives_the_records_of_bmp_with_txt(sets, tmp_path, capfd):
    bmp, png, jpg = sets
    expected = trellon.batch(bmp, jobs=2)
    records = trellon.batch(png, jobs=2, pictures="*.png", labels=png / "labels.csv")
    assert renamed(without(records, "ms", "folder")) == renamed(without(expected, "ms", "folder"))
    assert {r["folder"] for r in records} == {os.fspath(png)}

    jpeg = trellon.batch(jpg, pictures="*.JPG", labels=jpg / "labels.json")
    assert len(jpeg) == 5 and all(r["found"] and r["distance"] is not None for r in jpeg)
    estimator = trellon.Estimator()
    assert [e[:2] for e in estimator.estimate_many(png, pictures="*.png")] == [
        (r["x"], r["y"]) for r in records]

    # The Dask batch: the same report and mean line from the PNG set as from the BMP set.
    outputs = {}
    for name, args in (("bmp", [str(bmp)]),
                       ("png", [str(png), "--pictures", "*.png", "--labels",
                                str(png / "labels.csv")])):
        status = dask_batch.main(args + ["--workers", "2", "--output", str(tmp_path / name)])
        assert status == 0
        outputs[name] = capfd.readouterr().out
    assert outputs["png"] == outputs["bmp"]
    for file in ("VP_Distance.txt", "VP_Accuracy.png"):
        assert (tmp_path / "png" / file).read_bytes() == (tmp_path / "bmp" / file).read_bytes()


def test_a_folder_of_other_pictures_says_how_to_list_them(sets):
    _, png, _ = sets
    with pytest.warns(RuntimeWarning, match=r"no \*\.bmp picture in .*; it holds 5 \*\.png: "
                                            r"pictures='\*\.png'"):
        assert trellon.picture_list(png) == []
    assert len(trellon.picture_list(png, pictures="*.PNG,*.jpg")) == 5
    with pytest.raises(ValueError, match="pictures"):
        trellon.picture_list(png, pictures="*.png,")


def test_a_bad_labels_file_is_refused_before_any_estimate(sets, tmp_path):
    _, png, _ = sets
    bad = tmp_path / "bad.csv"
    bad.write_text("name,x,y\nscene_001.png,1,2\nscene_001.png,nan,4\n")
    done = []
    with pytest.raises(ValueError, match=f"{bad}: line 3: x of scene_001.png is \"nan\""):
        trellon.batch(png, pictures="*.png", labels=bad, progress=lambda d, t: done.append(d))
    assert done == []


def test_score_gives_back_the_summary_of_a_batch(sets, tmp_path):
    bmp, png, _ = sets
    records = trellon.batch(bmp, jobs=2)
    mean_line = trellon.write_report(records, output=tmp_path)
    predictions = pd.DataFrame(records)[["name", "x", "y", "found"]]
    for labels in (None, pd.read_csv(png / "labels.csv").assign(
            image=lambda d: d.image.str.replace(".png", ".bmp"))):
        score = trellon.score(predictions, labels, pictures=bmp)
        assert score.mean_line == mean_line
        assert score.scored == 5 and math.isclose(score.mean, float(mean_line), abs_tol=0.005)
        assert [r["distance"] for r in score.records] == [r["distance"] for r in records]
        assert 0 <= score.within_005 <= score.within_010 <= 1
    mapping = trellon.score({r["name"]: (r["x"], r["y"]) for r in records}, pictures=bmp)
    assert mapping.normalised_line == score.normalised_line
    with pytest.raises(ValueError, match="no width and height"):
        trellon.score(predictions, png / "labels.csv")


def test_write_report_takes_what_pandas_gives_back(sets, tmp_path):
    bmp, _, _ = sets
    records = trellon.batch(bmp, jobs=2)
    records[0].update(gt_x=None, gt_y=None, distance=None)  # a picture without ground truth
    expected = trellon.write_report(records, output=tmp_path / "plain")
    frame = pd.DataFrame(records).drop(columns=["source"])  # NaN for the gaps, NumPy numbers
    assert isinstance(frame.loc[1, "width"], np.integer) and math.isnan(frame.loc[0, "gt_x"])
    for given in (frame, frame.to_dict("records")):
        output = tmp_path / "frame"
        assert trellon.write_report(given, output=output, html=output / "page.html") == expected
        assert (output / "VP_Distance.txt").read_bytes() == (
            tmp_path / "plain" / "VP_Distance.txt").read_bytes()
        # The records' folder gives the page its pictures.
        assert 'class="missing"' not in (output / "page.html").read_text()

    with pytest.warns(RuntimeWarning, match="none of the 5 records' pictures is in"):
        trellon.write_report(frame, output=tmp_path / "elsewhere", html=tmp_path / "p.html",
                             pictures=tmp_path)
    bad = frame.to_dict("records")
    bad[2]["width"] = "640"
    with pytest.raises(TypeError, match=r"record 2 \(scene_003.bmp\): 'width' must be a number"):
        trellon.write_report(bad, output=tmp_path)
    bad[2]["width"] = 640.5
    with pytest.raises(TypeError, match="'width' must be a whole number"):
        trellon.write_report(bad, output=tmp_path)
