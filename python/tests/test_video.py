"""estimate_video gives trellon-cli video's rows, through the same frame run."""

import csv
import io
import subprocess

import cv2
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


def cli_rows(cli, path, method):
    run = subprocess.run([cli, "video", "--method", method, str(path)], capture_output=True,
                         text=True, check=True)
    return [(int(r["frame"]), int(r["x"]), int(r["y"])) for r in csv.DictReader(io.StringIO(run.stdout))]


@pytest.mark.parametrize("method", trellon.METHODS)
def test_rows_equal_the_command_line(cli, video, scenes, method):
    frames = list(trellon.estimate_video(video, method=method))
    assert [(f.frame, f.x, f.y) for f in frames] == cli_rows(cli, video, method)
    assert len(frames) == 2 * len(scenes)
    assert all(isinstance(f, trellon.FrameEstimate) and f.found and f.ms > 0 for f in frames)
    frame = frames[0]
    assert frame._asdict().keys() == {"frame", "x", "y", "score", "found", "ms"}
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
