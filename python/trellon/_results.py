"""The estimate of one picture as a named tuple: it unpacks, compares and hashes by value, and
pickles, as researchers' code expects of a small result."""

from typing import Literal, NamedTuple, NotRequired, Optional, TypedDict, Union

# The estimation methods, as trellon.METHODS lists them (a test holds the two equal).
Method = Literal["edges", "texture", "fused", "surface"]


class Record(TypedDict):
    """One picture of a batch, as trellon.batch returns it: the fields of trellon-cli batch's CSV.

    Attributes
    ----------
    name : str
        The picture's file name, as os.fsdecode gives it.
    width, height : int
        The picture's size in pixels.
    x, y : int
        The estimate, pixels from the left and from the top.
    score : float
        The estimate's score, as the CSV writes it.
    found : bool
        False when no candidate scored.
    gt_x, gt_y : int, float or None
        The ground truth; None without one.
    distance : float or None
        The distance in pixels from the estimate to the ground truth; None without one.
    ms : float
        Milliseconds of the estimate, two decimals.
    method : {'edges', 'texture', 'fused', 'surface'}
        The method that ran.
    source : str
        The method whose point was kept: 'edges', 'texture', 'both' or 'surface'.
    folder : str or None
        The picture's folder; None for records that name none.
    edges_preprocess_ms, edges_line_evidence_ms, edges_vote_ms : float, optional
        With timings=True (trellon-cli batch --timings), the milliseconds of each stage of the
        method, two decimals, last: these three for 'edges'.
    texture_prepare_ms, texture_filter_bank_ms, texture_vote_ms : float, optional
        The stages of 'texture'.
    surface_likeness_ms, surface_search_ms : float, optional
        The stages of 'surface'.
    fused_wait_ms, fused_rule_ms : float, optional
        With those of the three others, the stages of 'fused' (see Estimate.timings).

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> import os
    >>> os.makedirs("walk", exist_ok=True)
    >>> _ = cv2.imwrite(os.path.join("walk", "walk.bmp"), picture)
    >>> [record] = trellon.batch("walk", jobs=1)
    >>> set(record) == trellon.Record.__required_keys__
    True
    >>> record["source"], record["folder"]
    ('edges', 'walk')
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
    edges_preprocess_ms: NotRequired[float]
    edges_line_evidence_ms: NotRequired[float]
    edges_vote_ms: NotRequired[float]
    texture_prepare_ms: NotRequired[float]
    texture_filter_bank_ms: NotRequired[float]
    texture_vote_ms: NotRequired[float]
    surface_likeness_ms: NotRequired[float]
    surface_search_ms: NotRequired[float]
    fused_wait_ms: NotRequired[float]
    fused_rule_ms: NotRequired[float]


class _EstimateFields(NamedTuple):
    x: int
    y: int
    score: float
    found: bool
    ms: float


class Estimate(_EstimateFields):
    """The estimate of one picture, as trellon-cli estimate gives it: a named tuple that unpacks,
    compares and hashes by value, and pickles.

    It unpacks into its five fields; method, source and timings are attributes beside them, which
    _asdict() gives too (an Estimate made by hand has None there).

    Attributes
    ----------
    x, y : int
        The vanishing point, pixels from the left and from the top.
    score : float
        The largest smoothed vote score (a single-precision value).
    found : bool
        False when no candidate scored; the point is then (0, 0).
    ms : float
        Milliseconds of the estimate alone (steady clock).
    method : {'edges', 'texture', 'fused', 'surface'} or None
        The method that ran.
    source : str or None
        The method whose point was kept: the method itself, for 'fused' 'edges', 'texture',
        'both' (the two agreed) or 'surface'; '' when nothing was found.
    timings : dict of str to float, or None
        Milliseconds of each of the method's stages, in their order: the columns of trellon-cli
        estimate --timings, without their "_ms" (the same stages for every picture; 0 for one a
        picture did not reach). The stages follow one another and sum to a little less than ms,
        but for the fused method's texture_* and surface_* stages, which run beside the edge
        method on a helper thread.

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> estimate = trellon.Estimator().estimate(picture)
    >>> estimate.x, estimate.y, estimate.found
    (321, 179, True)
    >>> estimate.method, estimate.source, list(estimate.timings)
    ('edges', 'edges', ['edges_preprocess', 'edges_line_evidence', 'edges_vote'])
    >>> sum(estimate.timings.values()) <= estimate.ms
    True
    >>> estimate == trellon.Estimate(*estimate)
    True
    """

    _extras = ("method", "source", "timings")

    @classmethod
    def of(cls, x, y, score, found, ms, method=None, source=None, timings=None):
        made = cls(x, y, score, found, ms)
        made._set_extras(method, source, timings)
        return made

    def _set_extras(self, method, source, timings):
        for name, value in zip(Estimate._extras, (method, source, timings)):
            object.__setattr__(self, "_" + name, value)

    def __setattr__(self, name, value):
        # Read-only, as the fields are.
        raise AttributeError(f"can't set attribute {name!r} of an Estimate")

    method = property(lambda self: getattr(self, "_method", None),
                      doc="The method that ran; None for an Estimate made by hand.")
    source = property(lambda self: getattr(self, "_source", None),
                      doc="The method whose point was kept; None for an Estimate made by hand.")
    timings = property(lambda self: getattr(self, "_timings", None),
                       doc="{stage: milliseconds}; None for an Estimate made by hand.")

    def _extra_values(self):
        return tuple(getattr(self, name) for name in Estimate._extras)

    def _asdict(self):
        return {**super()._asdict(), **dict(zip(Estimate._extras, self._extra_values()))}

    def _replace(self, **changes):
        return Estimate.of(*super()._replace(**changes), *self._extra_values())

    def __repr__(self):
        from trellon import _trellon

        shown = "".join(f", {name}={getattr(self, name)!r}" for name in ("method", "source")
                        if getattr(self, name) is not None)
        return (f"Estimate(x={self.x}, y={self.y}, score={_trellon._format_score(self.score)}, "
                f"found={self.found}, ms={self.ms:.2f}{shown})")

    def __reduce__(self):
        return (Estimate.of, (*self, *self._extra_values()))


class PathEstimate(Estimate):
    """An Estimate of estimate_many, which also names its input.

    It unpacks and compares as the Estimate it is (path is not one of its fields); _asdict() gives
    the path too, so that a list of them makes a table:
    pandas.DataFrame([e._asdict() for e in estimates]).

    Attributes
    ----------
    x, y, score, found, ms, method, source, timings
        As Estimate's.
    path : str, bytes or None
        The file as given (a str, or bytes for a bytes path); None for an array.

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> [estimate] = trellon.Estimator().estimate_many([picture])
    >>> estimate._asdict()["path"] is None, estimate[:2]
    (True, (321, 179))
    """

    path = None
    # Its path is set once it is made, and may be set again, as it always could.
    __setattr__ = object.__setattr__

    @classmethod
    def of(cls, estimate, path):
        made = cls(*estimate)
        made._set_extras(*estimate._extra_values())
        made.path = path
        return made

    def _asdict(self):
        return {"path": self.path, **super()._asdict()}

    def _replace(self, **changes):
        return PathEstimate.of(super()._replace(**changes), self.path)

    def __repr__(self):
        return f"{super().__repr__()[:-1]}, path={self.path!r})"

    def __reduce__(self):
        return (PathEstimate.of, (Estimate.of(*self, *self._extra_values()), self.path))


class _FrameFields(NamedTuple):
    frame: int
    x: int
    y: int
    score: float
    found: bool
    ms: float


class Score(NamedTuple):
    """Predictions scored as trellon-cli score scores them: the figures it prints and the records.

    Attributes
    ----------
    scored : int
        The pictures with a label and a prediction.
    mean, median : float or None
        The distance in pixels (mean as the mean line computes it, in single precision); None
        when nothing was scored.
    normalised_mean, normalised_median : float
        The distance over the picture's diagonal.
    within_005, within_010 : float
        The shares (0 to 1) of scored pictures within 0.05 and 0.10 of it.
    mean_line, normalised_line : str
        The lines the command line prints.
    records : list of Record
        One dict per prediction, in picture-list order, as trellon.batch returns them.

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> import os
    >>> os.makedirs("walk", exist_ok=True)
    >>> _ = cv2.imwrite(os.path.join("walk", "walk.bmp"), picture)
    >>> score = trellon.score({"walk.bmp": (321, 179)}, labels={"walk.bmp": (320, 178)},
    ...                       pictures="walk")
    >>> score.scored, score.mean_line, score.within_005
    (1, '1.41', 1.0)
    """

    scored: int
    mean: Optional[float]
    median: Optional[float]
    normalised_mean: float
    normalised_median: float
    within_005: float
    within_010: float
    mean_line: str
    normalised_line: str
    records: list


class FrameEstimate(_FrameFields):
    """One frame of a video, as trellon-cli video gives it: the frame's number and its estimate in
    the frame resized to a width of 640.

    It unpacks into its six fields; _asdict() gives the others too.

    Attributes
    ----------
    frame : int
        The frame's number, from 0; in a file, its number there, dropped frames counted.
    x, y : int
        The estimate in the resized frame's pixels; with smooth=, the smoothed point, as
        video --smooth prints it.
    score, found, ms
        As Estimate's.
    source_x, source_y : float or None
        The same point in the source frame's pixels (pixel centres kept in place through the
        resize; None without an estimate), to score against a ground truth of the source frames.
    raw_x, raw_y : int or None
        With smooth=, the frame's own point (video --smooth's raw_x, raw_y), else None.
    method, source, timings
        As Estimate's.

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> [frame] = trellon.estimate_video([picture])
    >>> frame.frame, frame.x, frame.y, frame.source_x, frame.raw_x
    (0, 321, 179, 321.0, None)
    """

    source_x = source_y = raw_x = raw_y = method = source = timings = None
    _extras = ("source_x", "source_y", "raw_x", "raw_y", "method", "source", "timings")
    # Too long for a line: left out of the repr.
    _unshown = ("timings",)

    @classmethod
    def of(cls, frame, x, y, score, found, ms, source_x=None, source_y=None, raw_x=None,
           raw_y=None, method=None, source=None, timings=None):
        made = cls(frame, x, y, score, found, ms)
        made.source_x, made.source_y, made.raw_x, made.raw_y = source_x, source_y, raw_x, raw_y
        made.method, made.source, made.timings = method, source, timings
        return made

    def _asdict(self):
        return {**super()._asdict(), **{name: getattr(self, name) for name in self._extras}}

    def __repr__(self):
        extras = "".join(f", {name}={getattr(self, name)!r}" for name in self._extras
                         if getattr(self, name) is not None and name not in self._unshown)
        return f"{super().__repr__()[:-1]}{extras})"

    def __reduce__(self):
        return (FrameEstimate.of, (*self, *(getattr(self, name) for name in self._extras)))
