# Type stubs of trellon's result types (trellon._results).
from typing import Any, Literal, NamedTuple, NotRequired, Optional, TypedDict, Union

Method = Literal["edges", "texture", "fused", "surface"]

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
    @property
    def method(self) -> Optional[Method]: ...
    @property
    def source(self) -> Optional[str]: ...
    @property
    def timings(self) -> Optional[dict[str, float]]: ...
    @classmethod
    def of(
        cls, x: int, y: int, score: float, found: bool, ms: float,
        method: Optional[Method] = None, source: Optional[str] = None,
        timings: Optional[dict[str, float]] = None,
    ) -> Estimate: ...
    def _asdict(self) -> dict[str, Any]: ...
    def _replace(self, **changes: Any) -> Estimate: ...

class PathEstimate(Estimate):
    path: Optional[Union[str, bytes]]
    @classmethod
    def of(cls, estimate: Estimate, path: Optional[Union[str, bytes]]) -> PathEstimate: ...  # type: ignore[override]
    def _asdict(self) -> dict[str, Any]: ...
    def _replace(self, **changes: Any) -> PathEstimate: ...

class _FrameFields(NamedTuple):
    frame: int
    x: int
    y: int
    score: float
    found: bool
    ms: float

class FrameEstimate(_FrameFields):
    source_x: Optional[float]
    source_y: Optional[float]
    raw_x: Optional[int]
    raw_y: Optional[int]
    method: Optional[Method]
    source: Optional[str]
    timings: Optional[dict[str, float]]
    @classmethod
    def of(
        cls, frame: int, x: int, y: int, score: float, found: bool, ms: float,
        source_x: Optional[float] = None, source_y: Optional[float] = None,
        raw_x: Optional[int] = None, raw_y: Optional[int] = None,
        method: Optional[Method] = None, source: Optional[str] = None,
        timings: Optional[dict[str, float]] = None,
    ) -> FrameEstimate: ...
    def _asdict(self) -> dict[str, Any]: ...

class Score(NamedTuple):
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
