"""Trellon: the vanishing point of a sidewalk seen by a forward camera, from Python.

The same C++ pipeline as the desktop program and trellon-cli, on NumPy arrays as cv2 holds them:

    >>> import cv2, trellon
    >>> x, y, score, found, ms = trellon.Estimator().estimate(cv2.imread("walk_0001.bmp"))

Estimate             the named tuple (x, y, score, found, ms) every estimate returns
Estimator            one pipeline; estimate(image, channels='bgr'), estimate_file(path),
                     estimate_many(images_or_paths) (a PathEstimate each), evidence()
estimate_file(path)  one picture file, read as trellon-cli estimate reads it
estimate_video(...)  the frames of a video file or of any iterable of frames, as trellon-cli video
                     runs them (FrameEstimate each, with the source frame's point)
batch(folder)        trellon-cli batch's records, without files
write_report(...)    the batch's files (CSV, VP_Distance.txt, curve, HTML page) from records
score(predictions, labels)  anyone's predictions scored as the batch scores Trellon's (Score)
settings()           the methods' settings that Estimator(settings={...}) changes, with defaults
read_ground_truth, picture_list, accuracy_curve, detect_line_segments
Method, Record       the types of a method's name (a Literal) and of a batch record (a TypedDict)
trellon.dask_batch   the batch spread over a Dask cluster (/usr/bin/python3 -m trellon.dask_batch)
"""

import os as _os
import threading as _threading
import warnings as _warnings

from trellon._results import Estimate, FrameEstimate, Method, PathEstimate, Record, Score
from trellon._trellon import (
    METHODS,
    Estimator,
    __version__,
    accuracy_curve,
    batch,
    detect_line_segments,
    picture_list,
    read_ground_truth,
    settings,
)
from trellon import _trellon

__all__ = [
    "METHODS",
    "Estimate",
    "Estimator",
    "FrameEstimate",
    "Method",
    "PathEstimate",
    "Record",
    "Score",
    "__version__",
    "accuracy_curve",
    "batch",
    "detect_line_segments",
    "estimate_file",
    "estimate_video",
    "picture_list",
    "read_ground_truth",
    "score",
    "settings",
    "write_report",
]


# One Estimator per thread and method for the module's functions: what it builds for its first
# picture is built once, and threads (a Dask worker's, a pool's) never share one.
_estimators = _threading.local()


def _estimator(method, max_pixels=100_000_000, settings=None):
    try:
        key = (method, max_pixels, None if settings is None else tuple(sorted(settings.items())))
        hash(key)
    except (AttributeError, TypeError):
        # No mapping of names to numbers: the Estimator says what is wrong with it.
        return Estimator(method, max_pixels=max_pixels, settings=settings)
    own = _estimators.__dict__.setdefault("by_method", {})
    if key not in own:
        own[key] = Estimator(method, max_pixels=max_pixels, settings=settings)
    return own[key]


def estimate_file(path, method="edges", max_pixels=100_000_000, settings=None):
    """Reads a picture file as trellon-cli estimate does and returns its Estimate.

    Runs on the calling thread's own Estimator of that method, kept between calls, so that a
    loop or a Dask map over files pays for the estimates alone.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The picture file.
    method : {'edges', 'texture', 'fused', 'surface'}, optional
        One of trellon.METHODS.
    max_pixels : int, optional
        Pictures of more pixels are refused, as Estimator's max_pixels.
    settings : mapping of str to number, optional
        The methods' settings to change, as Estimator takes them.

    Returns
    -------
    estimate : Estimate
        The named tuple (x, y, score, found, ms).

    Raises
    ------
    FileNotFoundError, IsADirectoryError
        A missing file, or a folder.
    ValueError
        A pipe, an empty file, contents that do not decode as a picture, a picture of more than
        max_pixels pixels, an unknown method or a setting outside its allowed values, with the
        reason the command line gives.
    TypeError
        Settings that are no mapping of names to numbers, or an unknown setting's name.
    MemoryError
        A picture that runs out of memory.

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> _ = cv2.imwrite("walk.png", picture)
    >>> trellon.estimate_file("walk.png", method="surface")[:2]
    (320, 180)
    """
    return _estimator(method, max_pixels, settings).estimate_file(path)


class _ArrayFrames:
    """The frames of an iterable of arrays through the frame run, one FrameEstimate each."""

    def __init__(self, frames, method, smooth, channels, settings):
        self._stream = _trellon._FrameStream(method, smooth, settings)
        self._frames = frames
        self._iterator = iter(frames)
        self._channels = channels

    def __iter__(self):
        return self

    def __next__(self):
        return self._stream.next(next(self._iterator), self._channels)

    def __len__(self):
        return len(self._frames)


def estimate_video(source, method="edges", smooth=None, channels="bgr", max_pixels=100_000_000,
                   settings=None):
    """The frames of a video, estimated one by one as trellon-cli video runs them: each frame
    resized to a width of 640, through the same frame run.

    Parameters
    ----------
    source : str, bytes, os.PathLike or iterable of arrays
        A video file's path, or any iterable of frames as Estimator.estimate takes them (arrays
        from a camera's cv2.VideoCapture, a decoder of your own, a stacked NumPy array).
    method : {'edges', 'texture', 'fused', 'surface'}, optional
        One of trellon.METHODS.
    smooth : int, optional
        None, or the running median over that many frames (1 to 99), as video --smooth: x, y are
        the smoothed point and raw_x, raw_y the frame's own.
    channels : {'bgr', 'rgb'}, optional
        The order of an iterable's frames, as Estimator.estimate takes it.
    max_pixels : int, optional
        A frame of more pixels ends the video as a damaged one does.
    settings : mapping of str to number, optional
        The methods' settings to change, as Estimator takes them (trellon-cli video --set).

    Returns
    -------
    frames : iterator of FrameEstimate
        FrameEstimate(frame, x, y, score, found, ms), the point in the resized frame's pixels, and
        source_x, source_y in the source frame's. len() of the iterator is the frame count the
        file's container announces (TypeError when it announces none) or the iterable's own
        length, so a progress bar knows its total. A frame the writer dropped (empty in the file)
        is skipped but counted. At the end, a damaged or refused frame, dropped frames or a
        truncated file give a RuntimeWarning, as the command line names them.

    Raises
    ------
    FileNotFoundError, IsADirectoryError, ValueError
        A file that cannot be opened (at once, with the command line's reason); ValueError also
        for a video without one readable frame, a frame the frame run cannot take, a smooth out of
        range or a setting outside its allowed values.
    TypeError
        A source that is neither a path nor an iterable, settings that are no mapping of names to
        numbers, or an unknown setting's name.

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> frames = trellon.estimate_video([picture, picture], smooth=3)
    >>> len(frames)
    2
    >>> [(f.frame, f.x, f.y, f.raw_x) for f in frames]
    [(0, 321, 179, 321), (1, 321, 179, 321)]
    """
    if isinstance(source, (str, bytes)) or hasattr(source, "__fspath__"):
        return _trellon._VideoFrames(source, method, max_pixels, smooth, settings)
    if not hasattr(source, "__iter__"):
        raise TypeError("estimate_video() takes a video file's path or an iterable of frames, "
                        f"not {type(source).__name__}")
    return _ArrayFrames(source, method, smooth, channels, settings)


def _optional_path(path):
    return None if path is None else _os.fspath(path)


def _records_of(records, what):
    """A DataFrame's rows or any iterable of dicts, as a list of dicts."""
    if hasattr(records, "to_dict") and hasattr(records, "columns"):
        return records.to_dict("records")
    if isinstance(records, (str, bytes)) or not hasattr(records, "__iter__"):
        raise TypeError(f"{what} must be records (dicts), a DataFrame or a mapping, "
                        f"not {type(records).__name__}")
    return list(records)


def _predictions_of(predictions):
    if isinstance(predictions, dict):
        records = []
        for name, point in predictions.items():
            if point is None:
                records.append({"name": name})
                continue
            try:
                x, y = point
            except (TypeError, ValueError):
                raise TypeError(f"the prediction of {name!r} must be (x, y), not {point!r}") from None
            records.append({"name": name, "x": x, "y": y})
        return records
    return _records_of(predictions, "predictions")


def score(predictions, labels=None, pictures=None, label_columns=None, name="predictions"):
    """Scores anyone's predictions as trellon-cli score does and returns a Score: the figures the
    command line prints and the per-picture records, as trellon.batch returns them.

    Parameters
    ----------
    predictions : records, DataFrame or mapping
        Records (dicts with name, x, y; found, width, height optional), a pandas DataFrame of
        them, or a mapping name -> (x, y). A missing point (None, NaN) found nothing. Points are
        rounded to whole pixels.
    labels : path, records, DataFrame or mapping, optional
        A labels file (CSV or JSON), records or a DataFrame (name, x, y or gt_x, gt_y), a mapping
        name -> (x, y); None for the ground-truth .txt beside each picture in `pictures`.
    pictures : str, bytes or os.PathLike, optional
        The pictures' folder: their sizes when the predictions lack width and height, their .txt
        ground truth, and the folder the records keep for write_report's page.
    label_columns : str, optional
        'name,x,y': the labels file's columns (default: recognised names).
    name : str, optional
        What the messages call the predictions.

    Returns
    -------
    score : Score
        The figures (scored, mean, median, the normalised ones, within_005, within_010, the two
        lines) and the records. Loosely read labels and labelled pictures without a prediction
        give a RuntimeWarning.

    Raises
    ------
    ValueError
        A refused record or labels file, naming the record or the file and line.
    TypeError
        Predictions or labels of another kind, or a prediction that is not (x, y).

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> import os
    >>> os.makedirs("walk", exist_ok=True)
    >>> _ = cv2.imwrite(os.path.join("walk", "walk.bmp"), picture)
    >>> score = trellon.score([{"name": "walk.bmp", "x": 321, "y": 179}],
    ...                       labels={"walk.bmp": (320, 178)}, pictures="walk")
    >>> score.scored, score.mean_line
    (1, '1.41')
    """
    if isinstance(labels, dict):
        labels = [{"name": n, "x": p[0], "y": p[1]} for n, p in labels.items()]
    elif labels is not None and not isinstance(labels, (str, bytes, _os.PathLike)):
        labels = _records_of(labels, "labels")
    records, notes, unpredicted, figures = _trellon._score(
        _predictions_of(predictions), labels, label_columns=label_columns,
        pictures=_optional_path(pictures), name=name)
    for note in notes:
        _warnings.warn(note, RuntimeWarning, stacklevel=2)
    if unpredicted:
        _warnings.warn(f"{len(unpredicted)} labelled pictures have no prediction, the first "
                       f"{unpredicted[0]}", RuntimeWarning, stacklevel=2)
    return Score(records=records, **figures)


def write_report(records, output=None, csv=None, html=None, pictures=None, html_thumb=240,
                 json=None, plot=None, plot_normalised=None):
    """Writes what trellon-cli batch leaves behind, from records in list order (as batch returns
    them).

    Parameters
    ----------
    records : list of Record, or a DataFrame
        As trellon.batch returns them, a pandas DataFrame of them or its to_dict('records'): None
        or NaN for a missing value, NumPy numbers, no 'source'.
    output : str, bytes or os.PathLike, optional
        The folder of "VP_Distance.txt" and "VP_Accuracy.png" (None: $TRELLON_OUTPUT_DIR, else
        ./trellon-output).
    csv : str, bytes or os.PathLike, optional
        The CSV file, as batch --csv writes it.
    html : str, bytes or os.PathLike, optional
        The self-contained HTML page of batch --html.
    pictures : str, bytes or os.PathLike, optional
        The folder the page's thumbnails are read from (None: each record's own folder, as
        trellon.batch keeps it, else the working folder); a folder holding none of the records'
        pictures gives a RuntimeWarning.
    html_thumb : int, optional
        The thumbnails' largest width in pixels.
    json : str, bytes or os.PathLike, optional
        The JSON file, as batch --json writes it.
    plot : str, bytes or os.PathLike, optional
        The curve's file instead of the output folder's.
    plot_normalised : str, bytes or os.PathLike, optional
        The curve over the normalised error.

    Returns
    -------
    mean_line : str
        The mean line the batch prints last.

    Raises
    ------
    OSError
        A file that cannot be written, named (the others are written).
    BlockingIOError
        Another run (a batch, a report) writes into the output folder; nothing is written.
    TypeError
        A value of the wrong kind, naming the field and the record.
    ValueError
        An html_thumb out of range.

    Examples
    --------
    >>> import cv2, numpy as np, trellon
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> import os
    >>> os.makedirs("walk", exist_ok=True)
    >>> _ = cv2.imwrite(os.path.join("walk", "walk.bmp"), picture)
    >>> trellon.write_report(trellon.batch("walk", jobs=1), output="out", csv="walk.csv")
    'No picture had a ground truth to score against.'
    >>> sorted(os.listdir("out")), open("walk.csv").readline().split(",")[:3]
    (['VP_Accuracy.png', 'VP_Distance.txt'], ['name', 'width', 'height'])
    """
    converted = _records_of(records, "records")
    with _trellon._OutputFolderLock(_optional_path(output), "trellon.write_report"):
        written, mean_line, messages, _ = _trellon._write_report(
            converted, _optional_path(output), _optional_path(csv), html=_optional_path(html),
            pictures=_optional_path(pictures), html_thumb=html_thumb, json=_optional_path(json),
            plot=_optional_path(plot), plot_normalised=_optional_path(plot_normalised))
    for message in messages:
        if message.startswith("none of the "):
            _warnings.warn(message, RuntimeWarning, stacklevel=2)
    if not written:
        raise OSError("; ".join(m for m in messages if "cannot write" in m))
    return mean_line
