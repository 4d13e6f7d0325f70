# Type stubs of the package trellon (the extension module _trellon and its Python helpers).
import os
from typing import Any, Callable, Iterable, Optional, Sequence, Tuple, TypedDict, Union

import numpy as np
import numpy.typing as npt

_Path = Union[str, bytes, os.PathLike]

__version__: str
METHODS: Tuple[str, ...]

class Estimate:
    """The estimate of one picture, as trellon-cli estimate gives it. Read only."""
    @property
    def x(self) -> int: ...
    @property
    def y(self) -> int: ...
    @property
    def score(self) -> float: ...
    @property
    def found(self) -> bool: ...
    @property
    def ms(self) -> float: ...

class Estimator:
    """One estimation pipeline; one thread at a time (a second gets RuntimeError)."""
    def __init__(self, method: str = "edges", inspect_dir: Optional[_Path] = None) -> None: ...
    @property
    def method(self) -> str: ...
    @property
    def inspect_dir(self) -> Optional[str]: ...
    def estimate(self, image: npt.NDArray[np.uint8]) -> Estimate: ...
    def estimate_file(self, path: _Path) -> Estimate: ...

class Record(TypedDict):
    name: str
    width: int
    height: int
    x: int
    y: int
    score: float
    found: bool
    gt_x: Optional[int]
    gt_y: Optional[int]
    distance: Optional[float]
    ms: float

def estimate_file(path: _Path, method: str = "edges") -> Estimate: ...
def read_ground_truth(txt_path: _Path) -> Optional[Tuple[int, int]]: ...
def picture_list(folder: _Path) -> list[str]: ...
def batch(
    folder: _Path,
    jobs: Optional[int] = None,
    progress: Optional[Callable[[int, int], Any]] = None,
) -> list[Record]: ...
def write_report(
    records: Iterable[Record],
    output: Optional[_Path] = None,
    csv: Optional[_Path] = None,
    html: Optional[_Path] = None,
    pictures: Optional[_Path] = None,
    html_thumb: int = 240,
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
