# Type stubs of trellon.dask_batch, trellon-cli batch over a Dask cluster.
from typing import Any, NamedTuple, Optional, Sequence, Tuple

from trellon._results import Method, Record
from trellon._trellon import _Labels, _Path, _Progress, _Settings

CONNECT_SECONDS: int
TASKS_PER_THREAD: int
MAX_PIXELS: int

class BatchOutcome(NamedTuple):
    records: list[Record]
    summary: dict[str, Any]

def run_pictures(
    folder: _Path, names: Sequence[str], method: Method = "edges",
    labels: Optional[_Labels] = None, max_pixels: int = 100_000_000,
    settings: _Settings = None, timings: bool = False,
) -> list[Tuple[Optional[Record], Optional[str]]]: ...
def run(
    folder: _Path,
    scheduler: Any = None,
    workers: Optional[int] = None,
    output: Optional[_Path] = None,
    csv: Optional[_Path] = None,
    progress: _Progress = None,
    method: Method = "edges",
    json: Optional[_Path] = None,
    plot: Optional[_Path] = None,
    plot_normalised: Optional[_Path] = None,
    pictures: str = "*.bmp",
    labels: Optional[_Path] = None,
    label_columns: Optional[str] = None,
    max_pixels: int = 100_000_000,
    client: Any = None,
    html: Optional[_Path] = None,
    html_thumb: int = 240,
    settings: _Settings = None,
    timings: bool = False,
) -> BatchOutcome: ...
def main(argv: Optional[Sequence[str]] = None) -> int: ...
