"""Trellon: the vanishing point of a sidewalk seen by a forward camera, from Python.

The same C++ pipeline as the desktop program and trellon-cli, on NumPy arrays as cv2 holds them:

    >>> import cv2, trellon
    >>> trellon.Estimator().estimate(cv2.imread("walk_0001.bmp"))
    Estimate(x=269, y=139, score=74743.03, found=True, ms=31.52)

Estimator            one pipeline; estimate(image), estimate_file(path)
estimate_file(path)  one picture file, read as trellon-cli estimate reads it
batch(folder)        trellon-cli batch's records, without files
write_report(...)    the batch's files (CSV, VP_Distance.txt, curve, HTML page) from records
read_ground_truth, picture_list, accuracy_curve, detect_line_segments
trellon.dask_batch   the batch spread over a Dask cluster (python3 -m trellon.dask_batch)
"""

import os as _os

from trellon._trellon import (
    METHODS,
    Estimate,
    Estimator,
    __version__,
    accuracy_curve,
    batch,
    detect_line_segments,
    picture_list,
    read_ground_truth,
)
from trellon import _trellon

__all__ = [
    "METHODS",
    "Estimate",
    "Estimator",
    "__version__",
    "accuracy_curve",
    "batch",
    "detect_line_segments",
    "estimate_file",
    "picture_list",
    "read_ground_truth",
    "write_report",
]


def estimate_file(path, method="edges"):
    """Reads a picture file as trellon-cli estimate does and returns its Estimate.

    Raises FileNotFoundError, IsADirectoryError or ValueError (a pipe, an empty file, contents
    that do not decode as a picture) with the reason the command line gives.
    """
    return Estimator(method).estimate_file(path)


def write_report(records, output=None, csv=None, html=None, pictures=None, html_thumb=240):
    """Writes what trellon-cli batch leaves behind, from records in list order (as batch returns
    them): "VP_Distance.txt" and "VP_Accuracy.png" in `output` (None: $TRELLON_OUTPUT_DIR, else
    ./trellon-output), the CSV at `csv` when given, and the self-contained HTML page of
    `batch --html` at `html` when given, its thumbnails (at most `html_thumb` pixels wide) read
    from the folder `pictures` (None: the working folder). Returns the mean line the batch prints
    last. Raises OSError naming the file when one cannot be written (the others are written).
    """
    written, mean_line, messages = _trellon._write_report(
        records,
        None if output is None else _os.fspath(output),
        None if csv is None else _os.fspath(csv),
        None if html is None else _os.fspath(html),
        None if pictures is None else _os.fspath(pictures),
        html_thumb,
    )
    if not written:
        raise OSError("; ".join(m for m in messages if "cannot write" in m))
    return mean_line
