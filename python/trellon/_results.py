"""The estimate of one picture as a named tuple: it unpacks, compares and hashes by value, and
pickles, as researchers' code expects of a small result."""

from typing import Literal, NamedTuple, Optional, TypedDict, Union

# The estimation methods, as trellon.METHODS lists them (a test holds the two equal).
Method = Literal["edges", "texture", "fused", "surface"]


class Record(TypedDict):
    """One picture of a batch, as trellon.batch returns it: the fields of trellon-cli batch's CSV.

    gt_x, gt_y and distance are None without ground truth; folder is the picture's folder (None
    for records that name none, as trellon.score's without `pictures`).
    """

    name: str
    width: int
    height: int
    x: int
    y: int
    score: float
    found: bool
    gt_x: Optional[Union[int, float]]
    gt_y: Optional[Union[int, float]]
    distance: Optional[float]
    ms: float
    method: Method
    source: str
    folder: Optional[str]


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


class PathEstimate(Estimate):
    """An Estimate of estimate_many, which also names its input: path is the file as given (a str,
    or bytes for a bytes path), None for an array. It unpacks and compares as the Estimate it is
    (path is not one of its fields); _asdict() gives the path too, so that a list of them makes a
    table: pandas.DataFrame([e._asdict() for e in estimates])."""

    path = None

    @classmethod
    def of(cls, estimate, path):
        made = cls(*estimate)
        made.path = path
        return made

    def _asdict(self):
        return {"path": self.path, **super()._asdict()}

    def __repr__(self):
        return f"{super().__repr__()[:-1]}, path={self.path!r})"

    def __reduce__(self):
        return (PathEstimate.of, (Estimate(*self), self.path))


class _FrameFields(NamedTuple):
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


class FrameEstimate(_FrameFields):
    """One frame of a video, as trellon-cli video gives it: the frame's number (from 0; in a file,
    its number there, dropped frames counted) and its estimate in the frame resized to a width of
    640 (x, y in those pixels; with smooth=, the smoothed point, as video --smooth prints it).

    Beside the six fields, which it unpacks into: source_x, source_y, the same point in the source
    frame's pixels (floats, pixel centres kept in place through the resize; None without an
    estimate), to score against a ground truth of the source frames; raw_x, raw_y, with smooth=,
    the frame's own point (video --smooth's raw_x, raw_y), else None. _asdict() gives them all.
    """

    source_x = source_y = raw_x = raw_y = None
    _extras = ("source_x", "source_y", "raw_x", "raw_y")

    @classmethod
    def of(cls, frame, x, y, score, found, ms, source_x=None, source_y=None, raw_x=None,
           raw_y=None):
        made = cls(frame, x, y, score, found, ms)
        made.source_x, made.source_y, made.raw_x, made.raw_y = source_x, source_y, raw_x, raw_y
        return made

    def _asdict(self):
        return {**super()._asdict(), **{name: getattr(self, name) for name in self._extras}}

    def __repr__(self):
        extras = "".join(f", {name}={getattr(self, name)!r}" for name in self._extras
                         if getattr(self, name) is not None)
        return f"{super().__repr__()[:-1]}{extras})"

    def __reduce__(self):
        return (FrameEstimate.of, (*self, *(getattr(self, name) for name in self._extras)))
