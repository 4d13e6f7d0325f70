"""Estimators in parallel threads give the results of one; one Estimator shared by two threads
refuses the second instead of mixing their pictures."""

import threading
from concurrent.futures import ThreadPoolExecutor

import cv2
import pytest

import trellon


def points(estimates):
    return [(e.x, e.y, e.score, e.found) for e in estimates]


def test_four_estimators_in_four_threads_equal_one(scenes):
    pictures = [cv2.imread(s) for s in scenes] * 2
    expected = points(trellon.Estimator().estimate(p) for p in pictures)

    def run(_):
        estimator = trellon.Estimator()
        return points(estimator.estimate(p) for p in pictures)

    with ThreadPoolExecutor(4) as pool:
        assert list(pool.map(run, range(4))) == [expected] * 4


def test_one_estimator_shared_by_two_threads_refuses_the_second(scenes):
    picture = cv2.imread(scenes[0])
    shared = trellon.Estimator()
    expected = points([shared.estimate(picture)])[0]
    start = threading.Barrier(2)
    outcomes = [[], []]

    def run(i):
        start.wait()
        for _ in range(12):
            try:
                outcomes[i].append(points([shared.estimate(picture)])[0])
            except RuntimeError as refused:
                assert "another thread" in str(refused)
                outcomes[i].append("refused")

    threads = [threading.Thread(target=run, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    results = outcomes[0] + outcomes[1]
    assert len(results) == 24
    assert "refused" in results
    assert all(r == expected for r in results if r != "refused")


def test_threads_inside_one_estimate_give_the_points_of_one_core(scenes):
    pictures = [cv2.imread(s) for s in scenes]
    for method in trellon.METHODS:
        one = points(trellon.Estimator(method, threads=1).estimate(p) for p in pictures)
        for threads in (0, 3):
            estimator = trellon.Estimator(method, threads=threads)
            assert points(estimator.estimate(p) for p in pictures) == one, (method, threads)
    assert "threads=3" in repr(trellon.Estimator(threads=3))
    with pytest.raises(ValueError, match="threads"):
        trellon.Estimator(threads=-1)


def test_module_functions_keep_one_estimator_per_thread_and_method(scenes):
    # A pool mapping estimate_file over files, as client.map or a notebook's executor does: each
    # thread reuses its own estimator of each method, and no two threads ever share one.
    expected = {m: points(trellon.Estimator(m).estimate_file(s) for s in scenes)
                for m in trellon.METHODS}

    def run(method):
        first = trellon._estimator(method)
        got = points(trellon.estimate_file(s, method=method) for s in scenes)
        return method, got, trellon._estimator(method) is first

    with ThreadPoolExecutor(6) as pool:
        results = list(pool.map(run, list(trellon.METHODS) * 8))
    assert all(got == expected[method] and reused for method, got, reused in results)
    assert trellon._estimator("edges") is not trellon._estimator("texture")
