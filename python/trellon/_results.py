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
    """One frame of a video, as trellon-cli video gives it: the frame's number in the file (from 0,
    frames the writer dropped counted) and its estimate in the frame resized to a width of 640 (x,
    y in those pixels)."""

    frame: int
    x: int
    y: int
    score: float
    found: bool
    ms: float


class Score(NamedTuple):
    """Predictions scored as trellon-cli score scores them: the figures it prints and the records.

    scored: the pictures with a label and a prediction.
    mean, median: the distance in pixels (mean as the mean line computes it, in single
        precision); None when nothing was scored.
    normalised_mean, normalised_median: the distance over the picture's diagonal.
    within_005, within_010: the shares (0 to 1) of scored pictures within 0.05 and 0.10 of it.
    mean_line, normalised_line: the lines the command line prints.
    records: one dict per prediction, in picture-list order, as trellon.batch returns them.
    """

    scored: int
    mean: float
    median: float
    normalised_mean: float
    normalised_median: float
    within_005: float
    within_010: float
    mean_line: str
    normalised_line: str
    records: list
