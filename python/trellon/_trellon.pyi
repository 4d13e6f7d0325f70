# Type stubs of the extension module trellon._trellon (python/module.cc). The package trellon
# re-exports its public names; the private ones serve the package's own Python files.
import os
from typing import Any, Callable, Iterable, Literal, Mapping, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from trellon._results import Estimate as Estimate
from trellon._results import FrameEstimate, Method, PathEstimate, Record

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
# A callable progress(done, total), or a progress bar with update(n) (tqdm's).
_Progress = Optional[Union[Callable[[int, int], Any], Any]]
_Labels = dict[str, Tuple[int, int]]
# The methods' settings by full name ("edges.support_angle"), as trellon.settings() lists them.
_Settings = Optional[Mapping[str, float]]

# The metaclass pybind11 gives the module's classes (pybind11_builtins.pybind11_type at runtime).
class _pybind11_type(type): ...

__version__: str
METHODS: Tuple[Method, ...]
_THUMBNAIL_WIDTHS: Tuple[int, int]

class Estimator(metaclass=_pybind11_type):
    def __init__(
        self, method: Method = "edges", inspect_dir: Optional[_Path] = None, threads: int = 0,
        max_pixels: int = 100_000_000, settings: _Settings = None,
    ) -> None: ...
    @property
    def method(self) -> Method: ...
    @property
    def inspect_dir(self) -> Optional[str]: ...
    @property
    def settings(self) -> dict[str, float]: ...
    def estimate(
        self, image: npt.ArrayLike, channels: Literal["bgr", "rgb"] = "bgr"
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
    def _record_in_folder(
        self, folder: _Path, name: _Path, labels: Optional[_Labels] = None
    ) -> Tuple[Optional[Record], Optional[str]]: ...

def read_ground_truth(txt_path: _Path) -> Optional[Tuple[int, int]]: ...
def picture_list(folder: _Path, pictures: str = "*.bmp") -> list[str]: ...
def batch(
    folder: _Path,
    jobs: Optional[int] = None,
    progress: _Progress = None,
    method: Method = "edges",
    pictures: str = "*.bmp",
    labels: Optional[_Path] = None,
    label_columns: Optional[str] = None,
    max_pixels: int = 100_000_000,
    settings: _Settings = None,
) -> list[Record]: ...
def settings() -> list[dict[str, Any]]: ...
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

def _printable_name(path: _Path) -> str: ...
def _format_score(score: float) -> str: ...
def _picture_files(folder: _Path, pictures: str = "*.bmp") -> Tuple[list[str], str]: ...
def _folder_labels(
    folder: _Path, names: list[str], labels: Optional[_Path] = None,
    label_columns: Optional[str] = None,
) -> Tuple[_Labels, list[str]]: ...
def _score(
    predictions: list[dict[str, Any]], labels: Any, label_columns: Optional[str] = None,
    pictures: Optional[_Path] = None, name: str = "predictions",
) -> Tuple[list[Record], list[str], list[str], dict[str, Any]]: ...
def _write_report(
    records: list[dict[str, Any]], output: Optional[_Path] = None, csv: Optional[_Path] = None,
    html: Optional[_Path] = None, pictures: Optional[_Path] = None, html_thumb: int = 240,
    json: Optional[_Path] = None, plot: Optional[_Path] = None,
    plot_normalised: Optional[_Path] = None,
) -> Tuple[bool, str, list[str], str]: ...
def _set_opencv_threads(threads: int) -> None: ...

class _ProgressLine(metaclass=_pybind11_type):
    def __init__(self, total: int) -> None: ...
    def step(self, pictures: int) -> None: ...
    def finish(self) -> None: ...

class _OutputFolderLock(metaclass=_pybind11_type):
    def __init__(self, folder: Optional[_Path], holder: str) -> None: ...
    def release(self) -> None: ...
    def __enter__(self) -> _OutputFolderLock: ...
    def __exit__(self, *args: object) -> None: ...

class _VideoFrames(metaclass=_pybind11_type):
    def __init__(
        self, path: _Path, method: Method = "edges", max_pixels: int = 100_000_000,
        smooth: Optional[int] = None, settings: _Settings = None,
    ) -> None: ...
    def __iter__(self) -> _VideoFrames: ...
    def __next__(self) -> FrameEstimate: ...
    def __len__(self) -> int: ...

class _FrameStream(metaclass=_pybind11_type):
    def __init__(
        self, method: Method = "edges", smooth: Optional[int] = None, settings: _Settings = None
    ) -> None: ...
    def next(self, image: npt.ArrayLike, channels: Literal["bgr", "rgb"] = "bgr") -> FrameEstimate: ...
