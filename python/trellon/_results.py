"""The estimate of one picture as a named tuple: it unpacks, compares and hashes by value, and
pickles, as researchers' code expects of a small result."""

from typing import NamedTuple


class Estimate(NamedTuple):
    """The estimate of one picture, as trellon-cli estimate gives it.

    x, y: the vanishing point, pixels from the left and from the top.
    score: the largest smoothed vote score (a single-precision value).
    found: False when no candidate scored; the point is then (0, 0).
    ms: milliseconds of the estimate alone (steady clock).
    """

    x: int
    y: int
    score: float
    found: bool
    ms: float

    def __repr__(self):
        from trellon import _trellon

        return (f"Estimate(x={self.x}, y={self.y}, score={_trellon._format_score(self.score)}, "
                f"found={self.found}, ms={self.ms:.2f})")


class FrameEstimate(NamedTuple):
    """One frame of a video, as trellon-cli video gives it: the frame's number (from 0) and its
    estimate in the frame resized to a width of 640 (x, y in those pixels)."""

    frame: int
    x: int
    y: int
    score: float
    found: bool
    ms: float
