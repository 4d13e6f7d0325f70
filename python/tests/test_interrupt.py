"""Long calls end: settings that would run for minutes are refused at once, and Ctrl-C stops a
long detection, a long estimate and a batch within a second. Each call runs in a child process, so that a hang fails the test
by its timeout instead of stopping the suite."""

import os
import signal
import subprocess
import sys
import time

import pytest

from conftest import render_scenes

# A detection of a few seconds: 3000 x 3000 of noise.
LONG_DETECTION = """
import numpy as np, trellon
gray = np.random.default_rng(1).random((3000, 3000)) * 255
print("ready", flush=True)
trellon.detect_line_segments(gray)
print("finished", flush=True)
"""


def run_child(code, timeout):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=timeout)


@pytest.mark.parametrize("settings", ["scale=1e-6", "scale=1e-6, sigma_scale=1e6",
                                      "scale=0.5, sigma_scale=1e6", "scale=1e5"])
def test_settings_that_would_run_for_minutes_return_within_a_second(settings):
    code = f"""
import time, numpy as np, trellon
gray = np.zeros((240, 320))
start = time.monotonic()
try:
    trellon.detect_line_segments(gray, {settings})
except ValueError as refused:
    print(refused)
print(time.monotonic() - start)
"""
    run = run_child(code, timeout=30)
    assert run.returncode == 0, run.stderr
    message, seconds = run.stdout.splitlines()
    assert "must be in" in message and float(seconds) < 1.0


def interrupt_after(code, delay):
    """Starts `code`, which prints "ready" before its long call, and sends it SIGINT `delay`
    seconds later; returns the child's exit, its output and the seconds it took to end."""
    child = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(delay)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
        return child.returncode, out, err, time.monotonic() - sent
    finally:
        child.kill()
        child.wait()


@pytest.mark.parametrize("delay", [0.05, 0.4, 1.0])
def test_ctrl_c_stops_a_long_detection(delay):
    status, out, err, seconds = interrupt_after(LONG_DETECTION, delay)
    assert status != 0 and "finished" not in out
    assert err.rstrip().endswith("KeyboardInterrupt")
    assert seconds < 1.0


def test_the_detector_is_usable_after_an_interrupt():
    code = """
import os, signal, threading, time, numpy as np, trellon
gray = np.random.default_rng(1).random((2000, 2000)) * 255
square = np.zeros((100, 120)); square[30:70, 40:80] = 255.0
before = trellon.detect_line_segments(square)
threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
try:
    trellon.detect_line_segments(gray)
    print("not interrupted")
except KeyboardInterrupt:
    print("interrupted")
print((trellon.detect_line_segments(square) == before).all())
"""
    run = run_child(code, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["interrupted", "True"]


@pytest.fixture(scope="module")
def long_folder(tmp_path_factory):
    """A folder of 300 pictures (two scenes linked many times): several seconds of batch."""
    folder = tmp_path_factory.mktemp("long")
    scenes = render_scenes(folder, 2)
    for i in range(298):
        os.link(scenes[i % 2], folder / f"copy_{i:03}.bmp")
    return folder


LONG_RUNS = {
    "batch": "trellon.batch({folder!r}, jobs=2)",
    "estimate_many": "trellon.Estimator().estimate_many("
                     "[os.path.join({folder!r}, n) for n in trellon.picture_list({folder!r})], jobs=2)",
}


@pytest.mark.parametrize("call", LONG_RUNS)
def test_ctrl_c_stops_a_batch(long_folder, call):
    code = f"""
import os, trellon
print("ready", flush=True)
{LONG_RUNS[call].format(folder=str(long_folder))}
print("finished", flush=True)
"""
    status, out, err, seconds = interrupt_after(code, 0.3)
    assert status != 0 and "finished" not in out
    assert err.rstrip().endswith("KeyboardInterrupt")
    assert seconds < 1.0


# An edge estimate of a few seconds: hundreds of long lines across a large picture make the vote
# long (the vote is where nearly all of its time goes).
LINES_PICTURE = """
import cv2, numpy as np, trellon
rng = np.random.default_rng(1)
picture = np.full(({height}, {width}, 3), 90, np.uint8)
for _ in range({lines}):
    bottom, top = rng.integers(0, {width}, 2)
    cv2.line(picture, (int(bottom), {height} - 1), (int(top), 0), (230, 230, 230), 3)
"""


@pytest.mark.parametrize("threads", [1, 4])
def test_ctrl_c_stops_a_long_estimate(threads):
    code = LINES_PICTURE.format(width=3200, height=2400, lines=250) + f"""
estimator = trellon.Estimator(threads={threads})
print("ready", flush=True)
estimator.estimate(picture)
print("finished", flush=True)
"""
    status, out, err, seconds = interrupt_after(code, 0.3)
    assert status != 0 and "finished" not in out
    assert err.rstrip().endswith("KeyboardInterrupt")
    assert seconds < 1.0


def test_the_estimator_is_usable_after_an_interrupt():
    code = LINES_PICTURE.format(width=2400, height=1800, lines=200) + """
import os, signal, threading
estimator = trellon.Estimator()
before = estimator.estimate(picture)
threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
try:
    estimator.estimate(picture)
    print("not interrupted")
except KeyboardInterrupt:
    print("interrupted")
print(estimator.estimate(picture)[:4] == before[:4])
"""
    run = run_child(code, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["interrupted", "True"]
