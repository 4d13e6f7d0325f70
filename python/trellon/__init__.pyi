# Type stubs of the package trellon (the extension module _trellon and its Python helpers).
import os
from typing import Any, Callable, Iterable, Iterator, Literal, NamedTuple, Optional, Sequence, Tuple, TypedDict, Union

import numpy as np
import numpy.typing as npt

_Path = Union[str, bytes, os.PathLike]

__version__: str
METHODS: Tuple[str, ...]

class Estimate(NamedTuple):
    """The estimate of one picture, as trellon-cli estimate gives it: a named tuple."""
    x: int
    y: int
    score: float
    found: bool
    ms: float

class PathEstimate(Estimate):
    """An Estimate of estimate_many that also names its input (None for an array)."""
    path: Optional[Union[str, bytes]]

_Progress = Optional[Union[Callable[[int, int], Any], Any]]  # a callable, or a bar with update(n)

class Estimator:
    """One estimation pipeline; one thread at a time (a second gets RuntimeError)."""
    def __init__(
        self, method: str = "edges", inspect_dir: Optional[_Path] = None, threads: int = 0,
        max_pixels: int = 100_000_000,
    ) -> None: ...
    @property
    def method(self) -> str: ...
    @property
    def inspect_dir(self) -> Optional[str]: ...
    def estimate(
        self, image: npt.NDArray[np.uint8], channels: Literal["bgr", "rgb"] = "bgr"
    ) -> Estimate: ...
    def estimate_file(self, path: _Path) -> Estimate: ...
    def estimate_many(
        self,
        images_or_paths: Union[_Path, Iterable[Union[npt.NDArray[np.uint8], _Path]]],
        jobs: Optional[int] = None,
        channels: Literal["bgr", "rgb"] = "bgr",
        progress: _Progress = None,
        pictures: str = "*.bmp",
    ) -> list[Optional[PathEstimate]]: ...
    def evidence(self) -> dict[str, Any]: ...

class _FrameFields(NamedTuple):
    frame: int
    x: int
    y: int
    score: float
    found: bool
    ms: float

class FrameEstimate(_FrameFields):
    """One frame of trellon-cli video: its number in the file and the estimate in the 640-wide
    frame; beside the fields, the point in the source frame's pixels and, when smoothed, the
    frame's own."""
    source_x: Optional[float]
    source_y: Optional[float]
    raw_x: Optional[int]
    raw_y: Optional[int]

class _Frames(Iterator[FrameEstimate]):
    def __len__(self) -> int: ...

class Record(TypedDict):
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
    method: str
    source: str
    folder: Optional[str]

class Score(NamedTuple):
    """Predictions scored as trellon-cli score scores them: its figures and the records."""
    scored: int
    mean: Optional[float]
    median: Optional[float]
    normalised_mean: float
    normalised_median: float
    within_005: float
    within_010: float
    mean_line: str
    normalised_line: str
    records: list[Record]

def estimate_file(path: _Path, method: str = "edges", max_pixels: int = 100_000_000) -> Estimate: ...
def estimate_video(
    source: Union[_Path, Iterable[npt.NDArray[np.uint8]]],
    method: str = "edges",
    smooth: Optional[int] = None,
    channels: Literal["bgr", "rgb"] = "bgr",
    max_pixels: int = 100_000_000,
) -> _Frames: ...
def read_ground_truth(txt_path: _Path) -> Optional[Tuple[int, int]]: ...
def picture_list(folder: _Path, pictures: str = "*.bmp") -> list[str]: ...
def batch(
    folder: _Path,
    jobs: Optional[int] = None,
    progress: _Progress = None,
    method: str = "edges",
    pictures: str = "*.bmp",
    labels: Optional[_Path] = None,
    label_columns: Optional[str] = None,
    max_pixels: int = 100_000_000,
) -> list[Record]: ...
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
def accuracy_curve(distances: Iterable[float]) -> npt.NDArray[np.float64]: ...
def detect_line_segments(
    gray: npt.NDArray[np.float64],
    scale: float = 1.0,
    sigma_scale: float = 0.6,
    quant: float = 2.0,
    ang_th: float = 22.5,
    nfa_threshold: float = 0.0,
    density_th: float = 0.7,
) -> npt.NDArray[np.float64]: ...
