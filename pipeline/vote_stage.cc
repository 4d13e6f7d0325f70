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
// The candidate rows are scored in blocks (vote_blocks.h), in the form that VectorPath chooses.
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
#include "pipeline/vote_blocks.h"

namespace trellon {

using vote_blocks::Candidates;
using vote_blocks::DirectionInterval;
using vote_blocks::kLanes;
using vote_blocks::SupportPoint;

namespace {

// Half width of the band around the wedge's edges where the exact test decides. Single-precision
// directions and differences stay within 0.0001 degrees of their true values.
constexpr double kBandDegrees = 0.005;
// Support points prepared together by one thread.
constexpr size_t kPointsPerChunk = 512;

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

}  // namespace

void SupportPoint::Prepare(float supportAngle) {
  // Outside 0..180 (or not a number) the modulo-180 picture of the wedge does not hold; such a
  // point is tested against every candidate.
  exhaustive = !(phi >= 0 && phi <= 180);
  if (exhaustive) return;
  WedgeIntervals(phi, supportAngle - kBandDegrees, shrunk);
  WedgeIntervals(phi, supportAngle + kBandDegrees, widened);
}

void Candidates::Find(const cv::Mat& density, float least) {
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

namespace {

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
  vote_blocks::BlockMemory block;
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

  // At least `count` slots.
  void MakeSlots(int count) {
    while (static_cast<int>(slots.size()) < count) slots.push_back(std::make_unique<VoteSlot>());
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
                            const cv::Mat& density, const EdgeOptions& options, VectorPath path) {
  VoteMemory memory;
  cv::Mat scores;
  ScoreVoteCandidates(longLine, orientation, density, &memory, &scores, nullptr, options, path);
  return scores;
}

bool ScoreVoteCandidates(const cv::Mat& longLine, const cv::Mat& orientation,
                         const cv::Mat& density, VoteMemory* memory, cv::Mat* scores,
                         ThreadTeam* team, const EdgeOptions& options, VectorPath path) {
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
  // Every slot is made before the threads start, so none changes the list while another reads it;
  // each is fitted to the picture by the thread that uses it, so that a new size's tables are
  // filled side by side rather than one after another before the vote.
  buffers.MakeSlots(team != nullptr ? team->threadsNow() : 1);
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
    VoteSlot& own = *buffers.slots[slot];
    own.directions.Fit(width, reach);
    own.block.Fit(width);
    vote_blocks::BlockJob job;
    job.rows = &blockRows[blockBegin[b]];
    job.count = blockBegin[b + 1] - blockBegin[b];
    job.candidates = &candidates;
    const int top = std::max(job.rows[0], topThird + 1);
    const int bottom = std::min(height - 1, job.rows[job.count - 1] + reach - 1);
    job.points = points.data() + pointRowBegin[top];
    job.pointsEnd = points.data() + pointRowBegin[bottom + 1];
    job.width = width;
    job.reach = reach;
    job.supportAngle = options.supportAngle;
    job.directions = &own.directions;
    job.memory = &own.block;
    job.right = right.data();
    job.left = left.data();
    vote_blocks::ScoreBlock(path, job);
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
