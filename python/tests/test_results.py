"""An Estimate is a named tuple by value; RGB pictures give the point of the same scene."""

import os
import pickle
import typing

import cv2
import numpy as np
import pytest

import trellon


def test_estimate_is_a_named_tuple_by_value(scenes):
    estimate = trellon.Estimator().estimate(cv2.imread(scenes[0]))
    x, y, score, found, ms = estimate
    assert (x, y, score, found, ms) == (estimate.x, estimate.y, estimate.score, estimate.found,
                                        estimate.ms)
    assert found and ms > 0 and isinstance(x, int) and isinstance(score, float)
    assert estimate._asdict() == {"x": x, "y": y, "score": score, "found": found, "ms": ms,
                                  "method": "edges", "source": "edges",
                                  "timings": estimate.timings}
    same = trellon.Estimate(x, y, score, found, ms)
    assert same == estimate and hash(same) == hash(estimate) and len({same, estimate}) == 1
    assert estimate._replace(x=x + 1) != estimate
    assert estimate._replace(x=x + 1).timings == estimate.timings
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        copy = pickle.loads(pickle.dumps(estimate, protocol))
        assert copy == estimate and copy._asdict() == estimate._asdict()
    # The repr writes the score and ms as trellon-cli does.
    assert repr(trellon.Estimate(269, 139, float(np.float32(74743.03)), True, 31.517)) == (
        "Estimate(x=269, y=139, score=74743.03, found=True, ms=31.52)")
    assert repr(estimate).endswith(", method='edges', source='edges')")
    assert isinstance(estimate, trellon.Estimate) and isinstance(estimate, tuple)


# Each method's stages, in order, as trellon-cli estimate --timings names its columns; those of
# the fused method's texture and surface run beside the others.
STAGES = {
    "edges": ["edges_preprocess", "edges_line_evidence", "edges_vote"],
    "texture": ["texture_prepare", "texture_filter_bank", "texture_vote"],
    "surface": ["surface_likeness", "surface_search"],
}
STAGES["fused"] = STAGES["edges"] + STAGES["texture"] + STAGES["surface"] + ["fused_wait",
                                                                            "fused_rule"]
BESIDE = set(STAGES["texture"] + STAGES["surface"])


@pytest.mark.parametrize("method", trellon.METHODS)
def test_estimates_name_their_method_source_and_stage_timings(method, scenes):
    estimator = trellon.Estimator(method)
    picture = cv2.imread(scenes[0])
    estimates = [estimator.estimate(picture), estimator.estimate_file(scenes[0]),
                 *estimator.estimate_many([scenes[0]]),
                 *trellon.estimate_video([picture], method=method)]
    for e in estimates:
        assert e.method == method
        assert e.source in ({"edges", "texture", "both", "surface"} if method == "fused"
                            else {method}) if e.found else e.source == ""
        assert list(e.timings) == STAGES[method]
        assert all(ms >= 0 for ms in e.timings.values())
        serial = sum(ms for stage, ms in e.timings.items() if stage not in BESIDE)
        assert serial <= e.ms + 1e-6
    # An unusable picture keeps the stage list (its stages did not run); a baseline may still find
    # a point in it.
    blank = estimator.estimate(np.zeros((4, 4, 3), np.uint8))
    assert list(blank.timings) == STAGES[method] and (blank.source == "") == (not blank.found)


@pytest.mark.parametrize("method", trellon.METHODS)
def test_rgb_equals_bgr_of_the_swapped_array(method, scenes):
    estimator = trellon.Estimator(method)
    moved, points = 0, set()
    for scene in scenes:
        bgr = cv2.imread(scene)
        points.add(tuple(np.divide(estimator.estimate(bgr)[:2], bgr.shape[1::-1])))
        rgb = np.ascontiguousarray(bgr[:, :, ::-1])
        expected = estimator.estimate(bgr)[:4]
        assert estimator.estimate(rgb, channels="rgb")[:4] == expected
        assert estimator.estimate(rgb[:, :, ::-1], channels="bgr")[:4] == expected
        rgba = np.dstack([rgb, np.full(rgb.shape[:2], 7, np.uint8)])
        assert estimator.estimate(rgba, channels="rgb")[:4] == expected
        moved += estimator.estimate(rgb)[:4] != expected
        gray = cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY)
        assert estimator.estimate(gray, channels="rgb")[:4] == estimator.estimate(gray)[:4]
    # The fixture shows the fault: read as BGR, RGB pictures move the point of a method whose
    # point follows the picture, not only its size.
    assert moved > 0 or len(points) == 1


def test_the_type_names_hold_what_the_runtime_gives(scenes):
    # The stubs type `method` and the records by these names: a method or a record field added
    # to the runtime alone fails here.
    assert typing.get_args(trellon.Method) == trellon.METHODS
    records = trellon.batch(os.path.dirname(scenes[0]), jobs=2, method="fused")
    fields = list(trellon.Record.__annotations__)
    required = [f for f in fields if f in trellon.Record.__required_keys__]
    assert records and all(list(r) == required for r in records)
    assert {r["method"] for r in records} == {"fused"}
    # The stage fields of timings=True: every method's stages, each once, and nothing else.
    stages = {f"{stage}_ms" for method in trellon.METHODS for stage in STAGES[method]}
    assert trellon.Record.__optional_keys__ == stages
    assert fields == required + [f for f in fields if f in stages]
