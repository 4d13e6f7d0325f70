// The vote, scored fast but with exactly the plain vote's arithmetic (vote_oracle.cc).
//
// A support point supports the candidates whose direction to it lies within 5 degrees of the
// point's orientation (modulo 180): in each candidate row above the point, the candidates inside a
// wedge. Geometry in double precision gives, per row, the columns of that wedge shrunk and widened
// by fifty times more than all the single-precision rounding can move a direction. Candidates
// inside the shrunk wedge surely count and those outside the widened one surely do not; only the
// few in the thin band between are decided by the exact single-precision test. The candidates
// inside get the point's row added all at once through difference arrays: the sums are whole
// numbers, so the order of the additions cannot change them.
#include "pipeline/vote_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "pipeline/angles.h"
#include "pipeline/line_evidence_stage.h"

namespace trellon {

namespace {

// Half width of the band around the wedge's edges where the exact test decides. Single-precision
// directions and differences stay within 0.0001 degrees of their true values.
constexpr double kBandDegrees = 0.005;
// A point one column right of a candidate and fewer rows below it than this has a direction
// below 90 degrees; straight below (same column) the direction rounds to 90.00002.
constexpr int kMaxRowsForSideRule = 100000;
constexpr size_t kRowsPerBlock = 16;

// The direction in degrees from a candidate to a point dx columns right and dy >= 0 rows below
// it, rounded as the vote defines it.
inline float Direction(int dx, int dy) {
  if (dx == 0 && dy == 0) return 0;
  const float theta =
      static_cast<float>(std::atan2(double(float(dy)), double(float(dx)))) * kDegreesPerRadian;
  return theta < 0 ? theta + 360 : theta;
}

// Whether an edge of orientation `phi` points along direction `theta`, both in degrees, compared
// modulo 180 in single precision.
inline bool PointsAlong(float phi, float theta) {
  float d1 = std::fabs(phi - theta);
  float d2 = std::fabs(phi - (theta + 180));
  if (d1 > 180) d1 = 360 - d1;
  if (d2 > 180) d2 = 360 - d2;
  return std::min(d1, d2) <= kMaxSupportDifferenceDegrees;
}

// The candidates of one vote, row by row and sorted by column within a row, with the difference
// arrays of their two support sums.
struct Candidates {
  explicit Candidates(const cv::Mat& density) : width(density.cols) {
    rowBegin.reserve(density.rows + 1);
    for (int y = 0; y < density.rows; ++y) {
      rowBegin.push_back(static_cast<int>(column.size()));
      const float* row = density.ptr<float>(y);
      for (int x = 0; x < density.cols; ++x) {
        if (row[x] >= kMinCandidateDensity) column.push_back(x);
      }
      if (static_cast<int>(column.size()) > rowBegin.back()) busyRows.push_back(y);
    }
    rowBegin.push_back(static_cast<int>(column.size()));
    rightDiff.assign(column.size() + 1, 0);
    leftDiff.assign(column.size() + 1, 0);
  }

  // firstAt[x] for x in 0..width: the first candidate of row y at column x or later.
  void IndexRow(int y, std::vector<int>* firstAt) const {
    firstAt->resize(width + 1);
    int k = rowBegin[y];
    for (int x = 0; x <= width; ++x) {
      while (k < rowBegin[y + 1] && column[k] < x) ++k;
      (*firstAt)[x] = k;
    }
  }

  // Adds `weight` to the sums of the candidates [first, end).
  static void Add(int first, int end, int weight, std::vector<int64_t>* diff) {
    if (first >= end) return;
    (*diff)[first] += weight;
    (*diff)[end] -= weight;
  }

  int width;
  std::vector<int> column;
  std::vector<int> rowBegin;  // candidates of row y: [rowBegin[y], rowBegin[y + 1])
  std::vector<int> busyRows;  // rows holding at least one candidate, ascending
  std::vector<int64_t> rightDiff;
  std::vector<int64_t> leftDiff;
};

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

struct SupportPoint {
  SupportPoint(int px, int py, float orientation) : x(px), y(py), phi(orientation) {
    // Outside 0..180 (or not a number) the modulo-180 picture of the wedge does not hold; such a
    // point is tested against every candidate.
    exhaustive = !(phi >= 0 && phi <= 180);
    if (exhaustive) return;
    WedgeIntervals(phi, kMaxSupportDifferenceDegrees - kBandDegrees, shrunk);
    WedgeIntervals(phi, kMaxSupportDifferenceDegrees + kBandDegrees, widened);
  }

  int x, y;
  float phi;
  bool exhaustive;
  DirectionInterval shrunk[3];
  DirectionInterval widened[3];
};

std::vector<SupportPoint> CollectSupportPoints(const cv::Mat& longLine, const cv::Mat& orientation,
                                               std::vector<int>* rowBegin) {
  std::vector<SupportPoint> points;
  rowBegin->clear();
  for (int y = 0; y < longLine.rows; ++y) {
    rowBegin->push_back(static_cast<int>(points.size()));
    const uint8_t* marks = longLine.ptr<uint8_t>(y);
    const float* orientations = orientation.ptr<float>(y);
    for (int x = 0; x < longLine.cols; ++x) {
      if (marks[x] != 0) points.emplace_back(x, y, orientations[x]);
    }
  }
  rowBegin->push_back(static_cast<int>(points.size()));
  return points;
}

// The support of points for the candidates of one row y.
class RowScorer {
 public:
  RowScorer(Candidates* candidates, int y, const std::vector<int>& firstAt)
      : c_(candidates),
        y_(y),
        width_(candidates->width),
        begin_(candidates->rowBegin[y]),
        end_(candidates->rowBegin[y + 1]),
        firstAt_(&firstAt) {}

  int y() const { return y_; }

  void Add(const SupportPoint& p) {
    const int dy = p.y - y_;
    if (dy == 0) return AddInOwnRow(p);
    if (p.exhaustive || dy >= kMaxRowsForSideRule) return AddTestingEach(p, begin_, end_);
    for (int i = 0; i < 3; ++i) {
      const DirectionInterval& outer = p.widened[i];
      if (!outer.exists) continue;
      const int first = (*firstAt_)[Clamp(std::floor(p.x - dy * outer.cotLow), 0)];
      const int end = (*firstAt_)[Clamp(std::ceil(p.x - dy * outer.cotHigh), -1) + 1];
      if (first == end) continue;
      const DirectionInterval& inner = p.shrunk[i];
      int sureFirst = first, sureEnd = first;
      if (inner.exists) {
        sureFirst =
            std::clamp((*firstAt_)[Clamp(std::ceil(p.x - dy * inner.cotLow), 0)], first, end);
        sureEnd = std::clamp((*firstAt_)[Clamp(std::floor(p.x - dy * inner.cotHigh), -1) + 1],
                             sureFirst, end);
      }
      AddTestingEach(p, first, sureFirst);
      AddTestingEach(p, sureEnd, end);
      // Candidates left of the point's column see it on their right (see kMaxRowsForSideRule).
      const int split = std::clamp((*firstAt_)[std::clamp(p.x, 0, width_)], sureFirst, sureEnd);
      Candidates::Add(sureFirst, split, p.y, &c_->rightDiff);
      Candidates::Add(split, sureEnd, p.y, &c_->leftDiff);
    }
  }

 private:
  // A column bound, clamped into 0..width - 1 or one beyond on the side given by `outside`.
  int Clamp(double column, int outside) const {
    const double low = outside < 0 ? -1.0 : 0.0;
    const double high = outside < 0 ? width_ - 1.0 : double(width_);
    return static_cast<int>(std::clamp(column, low, high));
  }

  // In its own row a point lies at direction 0 from the candidates at or left of it, and at
  // direction float(float(pi) * 57.29579f) from those right of it.
  void AddInOwnRow(const SupportPoint& p) {
    const int split = (*firstAt_)[std::clamp(p.x + 1, 0, width_)];
    if (PointsAlong(p.phi, Direction(1, 0))) Candidates::Add(begin_, split, p.y, &c_->rightDiff);
    if (PointsAlong(p.phi, Direction(-1, 0))) Candidates::Add(split, end_, p.y, &c_->leftDiff);
  }

  void AddTestingEach(const SupportPoint& p, int first, int end) {
    for (int k = first; k < end; ++k) {
      const float theta = Direction(p.x - c_->column[k], p.y - y_);
      if (!PointsAlong(p.phi, theta)) continue;
      // Straight below a candidate the direction rounds to 90.00002: such a point counts on the
      // left, as the rounding dictates.
      Candidates::Add(k, k + 1, p.y,
                      theta <= kRightSideMaxDirection ? &c_->rightDiff : &c_->leftDiff);
    }
  }

  Candidates* c_;
  int y_;
  int width_;
  int begin_;
  int end_;
  const std::vector<int>* firstAt_;
};

}  // namespace

bool VoteInputsFit(const cv::Mat& longLine, const cv::Mat& orientation, const cv::Mat& density) {
  return !longLine.empty() && longLine.type() == CV_8UC1 && orientation.type() == CV_32FC1 &&
         density.type() == CV_32FC1 && orientation.size() == longLine.size() &&
         density.size() == longLine.size();
}

cv::Mat ScoreVoteCandidates(const cv::Mat& longLine, const cv::Mat& orientation,
                            const cv::Mat& density) {
  if (!VoteInputsFit(longLine, orientation, density)) return cv::Mat();
  const int width = longLine.cols;
  const int height = longLine.rows;
  cv::Mat accumulator(height, width, CV_32F, cv::Scalar(0));
  Candidates candidates(density);
  if (candidates.column.empty()) return accumulator;
  std::vector<int> pointRowBegin;
  const std::vector<SupportPoint> points =
      CollectSupportPoints(longLine, orientation, &pointRowBegin);

  // A point counts for a candidate in row y when y <= py < y + height / 2 and py lies below the
  // top third of the picture. Candidate rows go in blocks, so that each point is read once per
  // block rather than once per row.
  const int reach = height / 2;
  const int topThird = height / 3;
  std::vector<std::vector<int>> firstAt(kRowsPerBlock);
  std::vector<RowScorer> rows;
  for (size_t b = 0; b < candidates.busyRows.size(); b += kRowsPerBlock) {
    rows.clear();
    const size_t blockEnd = std::min(candidates.busyRows.size(), b + kRowsPerBlock);
    for (size_t r = b; r < blockEnd; ++r) {
      const int y = candidates.busyRows[r];
      if (std::max(y, topThird + 1) > std::min(height - 1, y + reach - 1)) continue;
      std::vector<int>& index = firstAt[rows.size()];
      candidates.IndexRow(y, &index);
      rows.emplace_back(&candidates, y, index);
    }
    if (rows.empty()) continue;
    const int top = std::max(rows.front().y(), topThird + 1);
    const int bottom = std::min(height - 1, rows.back().y() + reach - 1);
    for (int i = pointRowBegin[top]; i < pointRowBegin[bottom + 1]; ++i) {
      const SupportPoint& p = points[i];
      for (RowScorer& row : rows) {
        if (p.y >= row.y() && p.y < row.y() + reach) row.Add(p);
      }
    }
  }

  int64_t right = 0;
  int64_t left = 0;
  for (int y = 0; y < height; ++y) {
    float* scores = accumulator.ptr<float>(y);
    for (int k = candidates.rowBegin[y]; k < candidates.rowBegin[y + 1]; ++k) {
      right += candidates.rightDiff[k];
      left += candidates.leftDiff[k];
      // 32-bit sums, as the plain vote keeps them.
      const int32_t r = static_cast<int32_t>(right);
      const int32_t l = static_cast<int32_t>(left);
      const double score =
          kWeakerSideWeight * std::min(r, l) + kStrongerSideWeight * std::max(r, l);
      scores[candidates.column[k]] = static_cast<float>(score);
    }
  }
  return accumulator;
}

void VoteStage::Reset() {
  votedPoint = VanishingPoint{-1, -1};
  votedScore = 0;
}

int VoteStage::Vote(const LineEvidenceStage& evidence) {
  cv::Mat accumulator =
      ScoreVoteCandidates(evidence.longLineImage, evidence.orientationImage, evidence.densityImage);
  votedPoint = VanishingPoint{0, 0};
  votedScore = 0;
  if (accumulator.empty()) return 1;

  // OpenCV 2.4's 3x3 Gaussian replicated the border pixels; OpenCV 4 defaults to reflect-101.
  cv::GaussianBlur(accumulator, accumulator, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);

  // The first largest value in row-major order.
  votedScore = accumulator.at<float>(0, 0);
  for (int y = 0; y < accumulator.rows; ++y) {
    const float* scores = accumulator.ptr<float>(y);
    for (int x = 0; x < accumulator.cols; ++x) {
      if (scores[x] > votedScore) {
        votedScore = scores[x];
        votedPoint = VanishingPoint{x, y};
      }
    }
  }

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
