// The vote, scored fast but with exactly the plain vote's arithmetic (vote_oracle.cc).
//
// A support point supports the candidates whose direction to it lies within 5 degrees of the
// point's orientation (modulo 180): in each candidate row above the point, the candidates inside a
// wedge. Geometry in double precision gives, per row, the columns of that wedge shrunk and widened
// by fifty times more than all the single-precision rounding can move a direction. Candidates
// inside the shrunk wedge surely count and those outside the widened one surely do not; only the
// few in the thin band between are decided by the exact single-precision test, whose directions
// come from the estimator's DirectionTable. The candidates inside get the point's row added all at
// once through difference arrays over the row's columns: the sums are whole numbers, kept modulo
// 2^32 as the plain vote's 32-bit sums, so the order of the additions cannot change them.
//
// Candidate rows go in blocks of kLanes. For each support point the wedge's column bounds in all
// rows of a block are computed together, lane by lane in vectors of doubles (the same operations
// as one row at a time, so the same values; the project builds with -ffp-contract=off so that no
// compiler fuses them differently); the per-row bookkeeping that follows is scalar.
#include "pipeline/vote_stage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "lsd/containers.h"
#include "pipeline/angles.h"
#include "pipeline/direction_table.h"
#include "pipeline/line_evidence_stage.h"

namespace trellon {

namespace {

// Half width of the band around the wedge's edges where the exact test decides. Single-precision
// directions and differences stay within 0.0001 degrees of their true values.
constexpr double kBandDegrees = 0.005;
// A point one column right of a candidate and fewer rows below it than this has a direction
// below 90 degrees; straight below (same column) the direction rounds to 90.00002.
constexpr int kMaxRowsForSideRule = 100000;

// Candidate rows scored together, one vector lane each.
constexpr int kLanes = 16;
// Support points prepared together by one thread.
constexpr size_t kPointsPerChunk = 512;

// Whether an edge of orientation `phi` points along direction `theta`, both in degrees, compared
// modulo 180 in single precision, within `supportAngle`.
inline bool PointsAlong(float phi, float theta, float supportAngle) {
  float d1 = std::fabs(phi - theta);
  float d2 = std::fabs(phi - (theta + 180));
  if (d1 > 180) d1 = 360 - d1;
  if (d2 > 180) d2 = 360 - d2;
  return std::min(d1, d2) <= supportAngle;
}

// A direction interval [low, high] in degrees within 0..180, kept as the cotangents of its ends:
// in the row dy above the point (px, py) it spans the columns px - dy * cot(low) ..
// px - dy * cot(high).
struct DirectionInterval {
  bool exists = false;
  double cotLow = 0;
  double cotHigh = 0;
};

// The directions within `halfWidth` degrees of `phi` modulo 180, as up to three intervals: the
// main one, and the wrapped part when the orientation lies near 0 (a high interval) or 180 (a low
// one). A slot keeps its meaning for every half width, so the shrunk and widened wedges pair up.
void WedgeIntervals(double phi, double halfWidth, DirectionInterval intervals[3]) {
  const auto cotangent = [](double degrees) {
    const double radians = degrees * kPi / 180;
    return std::cos(radians) / std::sin(radians);  // +inf at 0
  };
  const auto set = [&](double low, double high, DirectionInterval* interval) {
    *interval = {true, cotangent(low), cotangent(high)};
  };
  const double low = phi - halfWidth;
  const double high = phi + halfWidth;
  set(std::max(0.0, low), std::min(180.0, high), &intervals[0]);
  if (low < 0) set(180 + low, 180, &intervals[1]);
  if (high > 180) set(0, high - 180, &intervals[2]);
}

// A support point's position and orientation, and once Prepare ran, its wedges.
struct SupportPoint {
  SupportPoint(int px, int py, float orientation) : x(px), y(py), phi(orientation) {}

  // The wedges take a few cosines and sines: points are collected first and prepared after, in
  // chunks that several threads may share.
  void Prepare(float supportAngle) {
    // Outside 0..180 (or not a number) the modulo-180 picture of the wedge does not hold; such a
    // point is tested against every candidate.
    exhaustive = !(phi >= 0 && phi <= 180);
    if (exhaustive) return;
    WedgeIntervals(phi, supportAngle - kBandDegrees, shrunk);
    WedgeIntervals(phi, supportAngle + kBandDegrees, widened);
  }

  int x, y;
  float phi;
  bool exhaustive = true;
  DirectionInterval shrunk[3];
  DirectionInterval widened[3];
};

// The support points of the rows below `firstRow` (the rows above it never count), row by row;
// rowBegin[y] is the first point of row y.
void CollectSupportPoints(const cv::Mat& longLine, const cv::Mat& orientation, int firstRow,
                          std::vector<SupportPoint>* collected, std::vector<int>* rowBegin) {
  std::vector<SupportPoint>& points = *collected;
  points.clear();
  rowBegin->assign(std::max(0, std::min(firstRow, longLine.rows)), 0);
  for (int y = static_cast<int>(rowBegin->size()); y < longLine.rows; ++y) {
    rowBegin->push_back(static_cast<int>(points.size()));
    const uint8_t* marks = longLine.ptr<uint8_t>(y);
    const float* orientations = orientation.ptr<float>(y);
    int x = 0;
    // Long-line pixels are a few percent of the picture: skip eight empty ones at a time.
    for (; x + 8 <= longLine.cols; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, marks + x, 8);
      if (eight == 0) continue;
      for (int i = x; i < x + 8; ++i) {
        if (marks[i] != 0) points.emplace_back(i, y, orientations[i]);
      }
    }
    for (; x < longLine.cols; ++x) {
      if (marks[x] != 0) points.emplace_back(x, y, orientations[x]);
    }
  }
  rowBegin->push_back(static_cast<int>(points.size()));
}

// The candidates of one vote: per row their columns, ascending.
struct Candidates {
  // The pixels of `density` crossed by at least `least` lines.
  void Find(const cv::Mat& density, float least) {
    column.clear();
    rowBegin.clear();
    busyRows.clear();
    rowBegin.reserve(density.rows + 1);
    for (int y = 0; y < density.rows; ++y) {
      rowBegin.push_back(static_cast<int>(column.size()));
      const float* row = density.ptr<float>(y);
      int x = 0;
#if defined(__SSE2__)
      // Candidates are rare: skip four pixels at a time that are all below the density.
      const __m128 leastFour = _mm_set1_ps(least);
      for (; x + 4 <= density.cols; x += 4) {
        if (_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(row + x), leastFour)) == 0) continue;
        for (int i = x; i < x + 4; ++i) {
          if (row[i] >= least) column.push_back(i);
        }
      }
#endif
      for (; x < density.cols; ++x) {
        if (row[x] >= least) column.push_back(x);
      }
      if (static_cast<int>(column.size()) > rowBegin.back()) busyRows.push_back(y);
    }
    rowBegin.push_back(static_cast<int>(column.size()));
  }

  std::vector<int> column;
  std::vector<int> rowBegin;  // candidates of row y: [rowBegin[y], rowBegin[y + 1])
  std::vector<int> busyRows;  // rows holding at least one candidate, ascending
};

// The column px - dy * cot in every lane, clamped into low..high and rounded down (floor) or up
// (ceil): std::clamp(std::floor(v), low, high) lane by lane. Clamping first gives the same, since
// the bounds are whole numbers, and keeps the conversion to int in range. Each lane is computed
// with the same double operations as one row at a time would use (a multiplication, then a
// subtraction, never fused: the project builds with -ffp-contract=off), four lanes per
// instruction with AVX, two with SSE2, one elsewhere.
enum class Rounding { kFloor, kCeil };

template <Rounding rounding>
inline void ColumnBounds(double px, const double dy[kLanes], double cot, double low, double high,
                         int32_t out[kLanes]) {
#if defined(__AVX__)
  const __m256d x = _mm256_set1_pd(px), c = _mm256_set1_pd(cot);
  const __m256d lo = _mm256_set1_pd(low), hi = _mm256_set1_pd(high);
  for (int k = 0; k < kLanes; k += 4) {
    __m256d v = _mm256_sub_pd(x, _mm256_mul_pd(_mm256_load_pd(dy + k), c));
    v = _mm256_min_pd(_mm256_max_pd(v, lo), hi);
    v = rounding == Rounding::kFloor ? _mm256_floor_pd(v) : _mm256_ceil_pd(v);
    _mm_store_si128(reinterpret_cast<__m128i*>(out + k), _mm256_cvttpd_epi32(v));
  }
#elif defined(__SSE2__)
  const __m128d x = _mm_set1_pd(px), c = _mm_set1_pd(cot);
  const __m128d lo = _mm_set1_pd(low), hi = _mm_set1_pd(high);
  for (int k = 0; k < kLanes; k += 2) {
    __m128d v = _mm_sub_pd(x, _mm_mul_pd(_mm_load_pd(dy + k), c));
    v = _mm_min_pd(_mm_max_pd(v, lo), hi);
    // Truncation toward zero, then one step down (floor) or up (ceil) where it went the wrong way.
    const __m128i truncated = _mm_cvttpd_epi32(v);
    const __m128d back = _mm_cvtepi32_pd(truncated);
    const __m128d wrong =
        rounding == Rounding::kFloor ? _mm_cmpgt_pd(back, v) : _mm_cmplt_pd(back, v);
    // The two 64-bit masks (all ones: -1) as the two low 32-bit lanes.
    const __m128i step = _mm_shuffle_epi32(_mm_castpd_si128(wrong), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i rounded = rounding == Rounding::kFloor ? _mm_add_epi32(truncated, step)
                                                         : _mm_sub_epi32(truncated, step);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), rounded);
  }
#else
  for (int k = 0; k < kLanes; ++k) {
    const double v = px - dy[k] * cot;
    const double r = rounding == Rounding::kFloor ? std::floor(v) : std::ceil(v);
    out[k] = static_cast<int32_t>(std::clamp(r, low, high));
  }
#endif
}

// The column bounds of one wedge interval in every lane: the widened wedge's outer columns and
// the shrunk wedge's sure columns.
struct alignas(64) WedgeColumns {
  int32_t outerLow[kLanes], outerHigh[kLanes], sureLow[kLanes], sureHigh[kLanes];
};

// Up to kLanes candidate rows and the support sums of their columns.
class RowBlock {
 public:
  // Sizes the block for pictures `width` wide, keeping its memory when it has the size.
  void Fit(int width, int reach, float supportAngle, DirectionTable* directions) {
    width_ = width;
    supportAngle_ = supportAngle;
    reach_ = reach;
    directions_ = directions;
    const size_t size = static_cast<size_t>(kLanes) * (width + 1);
    next_.resize(size);
    right_.resize(size);
    left_.resize(size);
  }

  // Starts a block of rows, ascending; their candidates' columns from `candidates`.
  void Start(const int* rows, int count, const Candidates& candidates) {
    count_ = count;
    for (int k = 0; k < kLanes; ++k) {
      y_[k] = rows[std::min(k, count_ - 1)];
    }
    std::fill(right_.begin(), right_.begin() + Offset(count_), 0u);
    std::fill(left_.begin(), left_.begin() + Offset(count_), 0u);
    for (int k = 0; k < count_; ++k) {
      // next[x]: the first candidate column at x or right of it; width when there is none.
      int* next = Next(k);
      int x = width_;
      next[width_] = width_;
      const int begin = candidates.rowBegin[y_[k]];
      for (int c = candidates.rowBegin[y_[k] + 1]; c-- > begin;) {
        const int column = candidates.column[c];
        for (int i = x - 1; i > column; --i) next[i] = x;
        next[column] = column;
        x = column;
      }
      for (int i = x - 1; i >= 0; --i) next[i] = x;
    }
    firstBelow_ = 0;
    firstInReach_ = 0;
  }

  int top() const { return y_[0]; }
  int bottom() const { return y_[count_ - 1]; }

  // Adds the support of one point to the rows of the block; points come in row-major order.
  void Add(const SupportPoint& p) {
    // The rows above the point within reach are the lanes [firstInReach_, firstBelow_).
    while (firstBelow_ < count_ && y_[firstBelow_] < p.y) ++firstBelow_;
    while (firstInReach_ < firstBelow_ && y_[firstInReach_] <= p.y - reach_) ++firstInReach_;
    if (firstBelow_ < count_ && y_[firstBelow_] == p.y) AddInOwnRow(p, firstBelow_);
    if (firstInReach_ == firstBelow_) return;
    // The exact test of every candidate is right for any point and row; it is needed where the
    // wedge picture does not hold.
    if (p.exhaustive || p.y - y_[firstInReach_] >= kMaxRowsForSideRule) {
      for (int k = firstInReach_; k < firstBelow_; ++k) TestEach(p, k, 0, width_ - 1);
      return;
    }
    // Rows at or below the point (and the padding lanes) compute bounds that are never read;
    // they get a row distance of 1 so that no lane meets 0 * infinity.
    alignas(64) double dy[kLanes];
    for (int k = 0; k < kLanes; ++k) dy[k] = std::max(1, p.y - y_[k]);
    const double px = p.x;
    for (int i = 0; i < 3; ++i) {
      if (!p.widened[i].exists) continue;
      WedgeColumns columns;
      Bounds(px, dy, p.widened[i], p.shrunk[i], &columns);
      for (int k = firstInReach_; k < firstBelow_; ++k) {
        AddWedge(p, k, columns, p.shrunk[i].exists);
      }
    }
  }

  // The row sums of the block's candidates, modulo 2^32, into the plain vote's 32-bit sums.
  void Finish(const Candidates& candidates, std::vector<int32_t>* right,
              std::vector<int32_t>* left) const {
    for (int k = 0; k < count_; ++k) {
      const uint32_t* rightDiff = &right_[Offset(k)];
      const uint32_t* leftDiff = &left_[Offset(k)];
      uint32_t r = 0, l = 0;
      int x = 0;
      for (int c = candidates.rowBegin[y_[k]]; c < candidates.rowBegin[y_[k] + 1]; ++c) {
        for (; x <= candidates.column[c]; ++x) {
          r += rightDiff[x];
          l += leftDiff[x];
        }
        (*right)[c] = static_cast<int32_t>(r);
        (*left)[c] = static_cast<int32_t>(l);
      }
    }
  }

 private:
  size_t Offset(int k) const { return static_cast<size_t>(k) * (width_ + 1); }
  int* Next(int k) { return &next_[Offset(k)]; }
  const int* Next(int k) const { return &next_[Offset(k)]; }

  void Bounds(double px, const double dy[kLanes], const DirectionInterval& outer,
              const DirectionInterval& inner, WedgeColumns* c) const {
    const double w = width_;
    ColumnBounds<Rounding::kFloor>(px, dy, outer.cotLow, 0, w, c->outerLow);
    ColumnBounds<Rounding::kCeil>(px, dy, outer.cotHigh, -1, w - 1, c->outerHigh);
    if (inner.exists) {
      ColumnBounds<Rounding::kCeil>(px, dy, inner.cotLow, 0, w, c->sureLow);
      ColumnBounds<Rounding::kFloor>(px, dy, inner.cotHigh, -1, w - 1, c->sureHigh);
    }
  }

  // Adds `weight` to the sums of the columns first..last of one lane's difference array.
  void AddRange(uint32_t* diff, int first, int last, int weight) const {
    if (first > last) return;
    diff[first] += static_cast<uint32_t>(weight);
    diff[last + 1] -= static_cast<uint32_t>(weight);
  }

  void AddWedge(const SupportPoint& p, int k, const WedgeColumns& columns, bool sure) {
    const int* next = Next(k);
    const int outerLow = columns.outerLow[k];
    const int outerHigh = columns.outerHigh[k];
    int c = next[outerLow];
    if (c > outerHigh) return;  // no candidate inside the widened wedge
    int sureLow = outerLow, sureHigh = outerLow - 1;
    if (sure) {
      sureLow = std::clamp(columns.sureLow[k], outerLow, outerHigh + 1);
      sureHigh = std::clamp(columns.sureHigh[k], sureLow - 1, outerHigh);
    }
    for (; c < sureLow; c = next[c + 1]) Test(p, k, c);
    for (c = next[sureHigh + 1]; c <= outerHigh; c = next[c + 1]) Test(p, k, c);
    // Candidates left of the point's column see it on their right (see kMaxRowsForSideRule).
    const int split = std::clamp(p.x, sureLow, sureHigh + 1);
    AddRange(&right_[Offset(k)], sureLow, split - 1, p.y);
    AddRange(&left_[Offset(k)], split, sureHigh, p.y);
  }

  // In its own row a point lies at direction 0 from the candidates at or left of it, and at
  // direction float(float(pi) * 57.29579f) from those right of it.
  void AddInOwnRow(const SupportPoint& p, int k) {
    if (PointsAlong(p.phi, VoteDirection(1, 0), supportAngle_)) {
      AddRange(&right_[Offset(k)], 0, p.x, p.y);
    }
    if (PointsAlong(p.phi, VoteDirection(-1, 0), supportAngle_)) {
      AddRange(&left_[Offset(k)], p.x + 1, width_ - 1, p.y);
    }
  }

  void TestEach(const SupportPoint& p, int k, int first, int last) {
    const int* next = Next(k);
    for (int c = next[first]; c <= last; c = next[c + 1]) Test(p, k, c);
  }

  // The exact test of one candidate column of lane k.
  void Test(const SupportPoint& p, int k, int column) {
    const float theta = (*directions_)(p.x - column, p.y - y_[k]);
    if (!PointsAlong(p.phi, theta, supportAngle_)) return;
    // Straight below a candidate the direction rounds to 90.00002: such a point counts on the
    // left, as the rounding dictates.
    uint32_t* diff = theta <= kRightSideMaxDirection ? &right_[Offset(k)] : &left_[Offset(k)];
    AddRange(diff, column, column, p.y);
  }

  int width_ = 0;
  int reach_ = 0;
  float supportAngle_ = 0;
  DirectionTable* directions_ = nullptr;
  int count_ = 0;
  int y_[kLanes] = {};
  int firstBelow_ = 0;
  int firstInReach_ = 0;
  std::vector<int> next_;
  std::vector<uint32_t> right_;
  std::vector<uint32_t> left_;
};

// The largest of n >= 1 finite scores, several at a time (the largest of a set does not depend on
// the order in which it is taken).
float LargestOf(const float* scores, int n) {
  float largest = scores[0];
  int x = 0;
#if defined(__SSE2__)
  if (n >= 4) {
    __m128 most = _mm_loadu_ps(scores);
    for (x = 4; x + 4 <= n; x += 4) most = _mm_max_ps(most, _mm_loadu_ps(scores + x));
    alignas(16) float four[4];
    _mm_store_ps(four, most);
    largest = std::max(std::max(four[0], four[1]), std::max(four[2], four[3]));
  }
#endif
  for (; x < n; ++x) largest = std::max(largest, scores[x]);
  return largest;
}

}  // namespace

// What each thread of a vote works with alone: the exact tests fill their direction table as they
// go, and a block's difference arrays are its own.
struct VoteSlot {
  DirectionTable directions;
  RowBlock block;
};

struct VoteMemory::Buffers {
  std::vector<SupportPoint> points;
  std::vector<int> pointRowBegin;
  Candidates candidates;
  std::vector<int32_t> right, left;
  // The candidate rows of every block, one after the other; block b holds blockBegin[b] up to
  // blockBegin[b + 1].
  std::vector<int> blockRows;
  std::vector<int> blockBegin;
  std::vector<std::unique_ptr<VoteSlot>> slots;

  VoteSlot& Slot(int slot, int width, int reach, float supportAngle) {
    while (static_cast<int>(slots.size()) <= slot) slots.push_back(std::make_unique<VoteSlot>());
    VoteSlot& own = *slots[slot];
    own.directions.Fit(width, reach);
    own.block.Fit(width, reach, supportAngle, &own.directions);
    return own;
  }
};

VoteMemory::VoteMemory() : buffers_(std::make_unique<Buffers>()) {}
VoteMemory::~VoteMemory() = default;

bool VoteInputsFit(const cv::Mat& longLine, const cv::Mat& orientation, const cv::Mat& density) {
  return !longLine.empty() && longLine.type() == CV_8UC1 && orientation.type() == CV_32FC1 &&
         density.type() == CV_32FC1 && orientation.size() == longLine.size() &&
         density.size() == longLine.size();
}

cv::Mat ScoreVoteCandidates(const cv::Mat& longLine, const cv::Mat& orientation,
                            const cv::Mat& density, const EdgeOptions& options) {
  VoteMemory memory;
  cv::Mat scores;
  ScoreVoteCandidates(longLine, orientation, density, &memory, &scores, nullptr, options);
  return scores;
}

bool ScoreVoteCandidates(const cv::Mat& longLine, const cv::Mat& orientation,
                         const cv::Mat& density, VoteMemory* memory, cv::Mat* scores,
                         ThreadTeam* team, const EdgeOptions& options) {
  if (!VoteInputsFit(longLine, orientation, density)) {
    scores->release();
    return false;
  }
  const int width = longLine.cols;
  const int height = longLine.rows;
  scores->create(height, width, CV_32FC1);
  scores->setTo(0);
  cv::Mat& accumulator = *scores;
  VoteMemory::Buffers& buffers = memory->buffers();
  Candidates& candidates = buffers.candidates;
  candidates.Find(density, options.candidateDensity);
  if (candidates.column.empty()) return true;
  // A point counts for a candidate in row y when y <= py < y + height / 2 and py lies below the
  // top third of the picture.
  const int reach = height / 2;
  const int topThird = height / 3;
  std::vector<int>& pointRowBegin = buffers.pointRowBegin;
  const std::vector<SupportPoint>& points = buffers.points;
  CollectSupportPoints(longLine, orientation, topThird + 1, &buffers.points, &pointRowBegin);
  const int chunks = static_cast<int>((points.size() + kPointsPerChunk - 1) / kPointsPerChunk);
  const auto prepareChunk = [&](int chunk, int /*slot*/) {
    const size_t first = static_cast<size_t>(chunk) * kPointsPerChunk;
    const size_t last = std::min(points.size(), first + kPointsPerChunk);
    for (size_t i = first; i < last; ++i) buffers.points[i].Prepare(options.supportAngle);
  };
  if (team != nullptr) {
    team->ForEach(chunks, prepareChunk);
  } else {
    for (int chunk = 0; chunk < chunks; ++chunk) prepareChunk(chunk, 0);
  }
  std::vector<int32_t>& right = buffers.right;
  std::vector<int32_t>& left = buffers.left;
  right.assign(candidates.column.size(), 0);
  left.assign(candidates.column.size(), 0);

  // The blocks of up to kLanes candidate rows that some support point can reach.
  std::vector<int>& blockRows = buffers.blockRows;
  std::vector<int>& blockBegin = buffers.blockBegin;
  blockRows.clear();
  blockBegin.assign(1, 0);
  for (const int y : candidates.busyRows) {
    if (std::max(y, topThird + 1) > std::min(height - 1, y + reach - 1)) continue;
    blockRows.push_back(y);
    if (static_cast<int>(blockRows.size()) - blockBegin.back() == kLanes) {
      blockBegin.push_back(static_cast<int>(blockRows.size()));
    }
  }
  if (blockBegin.back() < static_cast<int>(blockRows.size())) {
    blockBegin.push_back(static_cast<int>(blockRows.size()));
  }

  // Each block writes the sums of its own candidates only, and its sums are whole numbers: the
  // blocks may run in any order, on any thread, with the same result.
  const int blocks = static_cast<int>(blockBegin.size()) - 1;
  if (team != nullptr && team->threadsNow() > 1) {
    // Every slot is made before the threads start, so none changes the list while another reads it.
    for (int slot = 0; slot < team->threadsNow(); ++slot) {
      buffers.Slot(slot, width, reach, options.supportAngle);
    }
  } else {
    buffers.Slot(0, width, reach, options.supportAngle);
  }
  // A caller that can be interrupted (the Python module, on Ctrl-C) set a stop check on its own
  // thread, which throws between blocks; the blocks not begun are then passed over and the
  // exception leaves the vote. Elsewhere, and on the helpers, no check is set.
  std::atomic<bool> stopped{false};
  const auto scoreBlock = [&](int b, int slot) {
    if (stopped.load(std::memory_order_relaxed)) return;
    try {
      poll_stop_check();
    } catch (...) {
      stopped = true;
      throw;
    }
    RowBlock& block = buffers.slots[slot]->block;
    block.Start(&blockRows[blockBegin[b]], blockBegin[b + 1] - blockBegin[b], candidates);
    const int top = std::max(block.top(), topThird + 1);
    const int bottom = std::min(height - 1, block.bottom() + reach - 1);
    for (int i = pointRowBegin[top]; i < pointRowBegin[bottom + 1]; ++i) block.Add(points[i]);
    block.Finish(candidates, &right, &left);
  };
  if (team != nullptr) {
    team->ForEach(blocks, scoreBlock);
  } else {
    for (int b = 0; b < blocks; ++b) scoreBlock(b, 0);
  }

  for (int y = 0; y < height; ++y) {
    float* scores = accumulator.ptr<float>(y);
    for (int c = candidates.rowBegin[y]; c < candidates.rowBegin[y + 1]; ++c) {
      const int32_t weaker = std::min(right[c], left[c]);
      const int32_t stronger = std::max(right[c], left[c]);
      const double score =
          options.weakerSideWeight * weaker + options.strongerSideWeight * stronger;
      scores[candidates.column[c]] = static_cast<float>(score);
    }
  }
  return true;
}

void VoteStage::Reset() {
  votedPoint = VanishingPoint{-1, -1};
  votedScore = 0;
}

int VoteStage::Vote(const LineEvidenceStage& evidence) {
  votedPoint = VanishingPoint{0, 0};
  votedScore = 0;
  if (!ScoreVoteCandidates(evidence.longLineImage, evidence.orientationImage, evidence.densityImage,
                           &memory_, &scores_, team, options_)) {
    return 1;
  }

  // OpenCV 2.4's 3x3 Gaussian replicated the border pixels; OpenCV 4 defaults to reflect-101.
  cv::GaussianBlur(scores_, smoothed_, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
  cv::Mat& accumulator = smoothed_;

  // The first largest value in row-major order: the first row whose largest value passes those
  // of the rows above it, then the first position in it that holds that value.
  float best = accumulator.at<float>(0, 0);
  int bestRow = 0;
  for (int y = 0; y < accumulator.rows; ++y) {
    const float largest = LargestOf(accumulator.ptr<float>(y), accumulator.cols);
    if (largest > best) {
      best = largest;
      bestRow = y;
    }
  }
  const float* row = accumulator.ptr<float>(bestRow);
  const int bestColumn = static_cast<int>(std::find(row, row + accumulator.cols, best) - row);
  votedPoint = VanishingPoint{bestColumn, bestRow};
  votedScore = row[bestColumn];

  if (inspection_->Enabled()) {
    // An all-zero map has no maximum to divide by; it is shown as it is, all black.
    if (votedScore > 0) {
      for (int y = 0; y < accumulator.rows; ++y) {
        float* scores = accumulator.ptr<float>(y);
        for (int x = 0; x < accumulator.cols; ++x) scores[x] /= votedScore;
      }
    }
    inspection_->Show("Vote", accumulator);
    cv::Mat vote8;
    accumulator.convertTo(vote8, CV_8U, 255.0);  // rounds to nearest and clamps to 0..255
    inspection_->Save("vote.bmp", vote8);
    cv::Mat inverse;
    cv::bitwise_not(vote8, inverse);
    inspection_->Save("vote inverse.bmp", inverse);
    inspection_->WaitEvents(kStageWindowWaitMs);
  }
  return 1;
}

}  // namespace trellon
