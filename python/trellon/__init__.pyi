# Type stubs of the package trellon: the extension's names (trellon/_trellon.pyi), the result types
# (trellon/_results.pyi) and the package's own functions.
from typing import Any, Iterable, Iterator, Literal, Optional, Union

import numpy as np
import numpy.typing as npt

from trellon import _trellon as _trellon
from trellon._results import Estimate as Estimate
from trellon._results import FrameEstimate as FrameEstimate
from trellon._results import Method as Method
from trellon._results import PathEstimate as PathEstimate
from trellon._results import Record as Record
from trellon._results import Score as Score
from trellon._trellon import METHODS as METHODS
from trellon._trellon import Estimator as Estimator
from trellon._trellon import __version__ as __version__
from trellon._trellon import _Path, _Settings
from trellon._trellon import accuracy_curve as accuracy_curve
from trellon._trellon import batch as batch
from trellon._trellon import detect_line_segments as detect_line_segments
from trellon._trellon import picture_list as picture_list
from trellon._trellon import read_ground_truth as read_ground_truth
from trellon._trellon import settings as settings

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

class _Frames(Iterator[FrameEstimate]):
    def __next__(self) -> FrameEstimate: ...
    def __len__(self) -> int: ...

def estimate_file(
    path: _Path, method: Method = "edges", max_pixels: int = 100_000_000, settings: _Settings = None
) -> Estimate: ...
def estimate_video(
    source: Union[_Path, Iterable[npt.NDArray[np.uint8]]],
    method: Method = "edges",
    smooth: Optional[int] = None,
    channels: Literal["bgr", "rgb"] = "bgr",
    max_pixels: int = 100_000_000,
    settings: _Settings = None,
) -> _Frames: ...
def score(
    predictions: Any,
    labels: Any = None,
    pictures: Optional[_Path] = None,
    label_columns: Optional[str] = None,
    name: str = "predictions",
) -> Score: ...
def write_report(
    records: Any,
    output: Optional[_Path] = None,
    csv: Optional[_Path] = None,
    html: Optional[_Path] = None,
    pictures: Optional[_Path] = None,
    html_thumb: int = 240,
    json: Optional[_Path] = None,
    plot: Optional[_Path] = None,
    plot_normalised: Optional[_Path] = None,
) -> str: ...
