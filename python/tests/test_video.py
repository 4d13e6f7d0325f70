"""estimate_video gives trellon-cli video's rows, through the same frame run."""

import csv
import io
import struct
import subprocess
import warnings

import cv2
import numpy as np
import pytest

import trellon


@pytest.fixture(scope="module")
def video(scenes, tmp_path_factory):
    """A Motion-JPEG file of 800 x 600 frames (resized to 640 wide by the frame run): the scenes,
    twice over."""
    path = tmp_path_factory.mktemp("video") / "walk.avi"
    writer = cv2.VideoWriter(str(path), cv2.VideoWriter_fourcc(*"MJPG"), 10, (800, 600))
    assert writer.isOpened()
    for scene in scenes * 2:
        writer.write(cv2.resize(cv2.imread(scene), (800, 600)))
    writer.release()
    return path


def cli_rows(cli, path, method, *options):
    run = subprocess.run([cli, "video", "--method", method, *options, str(path)],
                         capture_output=True, text=True, check=True)
    return [tuple(int(r[k]) for k in r if k != "ms")
            for r in csv.DictReader(io.StringIO(run.stdout))]


@pytest.mark.parametrize("method", trellon.METHODS)
def test_rows_equal_the_command_line(cli, video, scenes, method):
    frames = list(trellon.estimate_video(video, method=method))
    assert [(f.frame, f.x, f.y) for f in frames] == cli_rows(cli, video, method)
    assert len(frames) == 2 * len(scenes)
    assert all(isinstance(f, trellon.FrameEstimate) and f.ms > 0 for f in frames)
    # The surface gives no point where the ground ahead is not one surface between borders; the
    # other methods find every one of these walkways.
    found = [f.found for f in frames]
    assert all(found) if method != "surface" else found.count(True) >= len(frames) // 2
    assert all((f.x, f.y) == (0, 0) for f in frames if not f.found)
    frame = frames[0]
    assert frame._asdict().keys() == {"frame", "x", "y", "score", "found", "ms", "source_x",
                                      "source_y", "raw_x", "raw_y", "method", "source",
                                      "timings"}
    assert frame.raw_x is None and len(tuple(frame)) == 6
    # Points are in the 640-wide frame.
    assert all(0 <= f.x < 640 and 0 <= f.y < 480 for f in frames)


def test_unreadable_videos(tmp_path, video):
    with pytest.raises(FileNotFoundError, match="cannot open the video file .*missing.avi"):
        trellon.estimate_video(tmp_path / "missing.avi")
    (tmp_path / "text.avi").write_text("not a video\n")
    with pytest.raises(ValueError, match="text.avi"):
        list(trellon.estimate_video(tmp_path / "text.avi"))
    with pytest.raises(ValueError, match="unknown method"):
        trellon.estimate_video(video, method="hough")
    # A file cut short keeps the frames before the cut and warns of the cut.
    data = video.read_bytes()
    (tmp_path / "cut.avi").write_bytes(data[: len(data) * 2 // 3])
    with pytest.warns(RuntimeWarning):
        frames = list(trellon.estimate_video(tmp_path / "cut.avi"))
    assert 0 < len(frames) < 10


def handmade_avi(packets, size, with_index):
    """A Motion-JPEG AVI file laid out chunk by chunk: packets[i] is frame i's JPEG picture, b""
    for a frame the writer dropped (a chunk of no bytes); with_index adds the "idx1" that names
    each frame, a dropped one with size 0."""
    def chunk(name, data):
        return name + struct.pack("<I", len(data)) + data + b"\0" * (len(data) % 2)

    width, height = size
    frames = len(packets)
    avih = struct.pack("<14I", 40000, 0, 0, 0x10 if with_index else 0, frames, 0, 1, 0, width,
                       height, 0, 0, 0, 0)
    strh = b"vidsMJPG" + struct.pack("<10I4H", 0, 0, 0, 1, 25, 0, frames, 0, 0xFFFFFFFF, 0, 0, 0,
                                     width, height)
    strf = struct.pack("<IiiHH4sI4I", 40, width, height, 1, 24, b"MJPG", width * height * 3,
                       0, 0, 0, 0)
    header = chunk(b"LIST", b"hdrl" + chunk(b"avih", avih) + chunk(
        b"LIST", b"strl" + chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi, index = b"", b""
    for packet in packets:
        index += b"00dc" + struct.pack("<3I", 0x10 if packet else 0, 4 + len(movi), len(packet))
        movi += chunk(b"00dc", packet)
    body = b"AVI " + header + chunk(b"LIST", b"movi" + movi)
    if with_index:
        body += chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


@pytest.mark.parametrize("with_index", [True, False], ids=["indexed", "without index"])
def test_dropped_frames_keep_the_files_numbers(tmp_path, scenes, with_index):
    """Frames 1 and 4 of six were dropped: the rows are the other four's, numbered as in the file,
    and a warning says how many were dropped (and nothing of a truncated file)."""
    packets = [cv2.imencode(".jpg", cv2.resize(cv2.imread(scene), (640, 480)))[1].tobytes()
               for scene in scenes[:4]]
    (tmp_path / "whole.avi").write_bytes(handmade_avi(packets, (640, 480), True))
    whole = list(trellon.estimate_video(tmp_path / "whole.avi"))
    dropped = packets[:1] + [b""] + packets[1:3] + [b""] + packets[3:]
    path = tmp_path / "dropped.avi"
    path.write_bytes(handmade_avi(dropped, (640, 480), with_index))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        frames = list(trellon.estimate_video(path))
    assert [f.frame for f in frames] == [0, 2, 3, 5]
    assert [(f.x, f.y) for f in frames] == [(f.x, f.y) for f in whole]
    assert [str(w.message) for w in caught] == [
        f"{path}: 2 dropped frames (empty in the file) were skipped; every frame keeps its number "
        "in the file"]


@pytest.mark.parametrize("method", trellon.METHODS)
def test_smoothed_rows_equal_the_command_line_with_source_frame_points(cli, video, method):
    frames = trellon.estimate_video(video, method=method, smooth=5)
    assert len(frames) == 10  # what the container announces, before any frame is read
    rows = list(frames)
    assert [(f.frame, f.x, f.y, f.raw_x, f.raw_y) for f in rows] == cli_rows(
        cli, video, method, "--smooth=5")
    # Smoothing moves a point, unless the frames' own points never move.
    assert any((f.x, f.y) != (f.raw_x, f.raw_y) for f in rows) or len(
        {(f.raw_x, f.raw_y) for f in rows}) == 1
    # The 800 x 600 source frame's pixel centres over the 640 x 480 working frame's.
    assert any(f.found for f in rows)
    for f in rows:
        expected = ((f.x + 0.5) * 1.25 - 0.5, (f.y + 0.5) * 1.25 - 0.5) if f.found else (None, None)
        assert (f.source_x, f.source_y) == expected


def test_frames_from_an_iterable_equal_the_same_frames_from_a_file(cli, scenes, tmp_path):
    frames = [cv2.resize(cv2.imread(scene), (720, 540)) for scene in scenes]
    path = tmp_path / "lossless.avi"
    writer = cv2.VideoWriter(str(path), cv2.VideoWriter_fourcc(*"FFV1"), 10, (720, 540))
    assert writer.isOpened()
    for frame in frames:
        writer.write(frame)
    writer.release()
    expected = cli_rows(cli, path, "fused", "--smooth=3")
    from_list = trellon.estimate_video(frames, method="fused", smooth=3)
    assert len(from_list) == len(frames)
    assert [(f.frame, f.x, f.y, f.raw_x, f.raw_y) for f in from_list] == expected
    # A camera's frames come from a generator (no len()), in RGB from some libraries.
    generated = trellon.estimate_video((f[:, :, ::-1] for f in frames), method="fused", smooth=3,
                                       channels="rgb")
    assert [(f.frame, f.x, f.y, f.raw_x, f.raw_y) for f in generated] == expected


def test_bad_frames_and_settings():
    with pytest.raises(ValueError, match="smooth must be None or a whole number of frames from 1"):
        trellon.estimate_video([], smooth=0)
    with pytest.raises(ValueError, match="smooth"):
        trellon.estimate_video("x.avi", smooth=True)
    with pytest.raises(TypeError, match="iterable of frames, not int"):
        trellon.estimate_video(3)
    with pytest.raises(TypeError, match="uint8"):
        next(trellon.estimate_video([np.zeros((480, 640, 3), np.float32)]))
    frames = trellon.estimate_video([np.zeros((480, 640, 3), np.uint8),
                                     np.zeros((1, 5000), np.uint8)])
    next(frames)
    with pytest.raises(ValueError, match="frame 1: a 5000x1 frame is too flat"):
        next(frames)
