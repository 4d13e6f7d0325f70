#include "pipeline/vote_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "pipeline/line_evidence_stage.h"

namespace trellon {

namespace {

constexpr float kDegreesPerRadian = 57.29579f;
// A support point counts when its orientation is at most this far from the direction to the
// candidate, modulo 180 degrees.
constexpr float kMaxDifferenceDegrees = 5.0f;
// Pixels crossed by at least this many extended lines are candidates.
constexpr float kMinCandidateDensity = 2.0f;
// Widening of the search wedge around a point's orientation. The exact test decides; the wedge
// only has to contain every candidate the test can accept, and the float rounding of directions
// and differences is far below a thousandth of a degree.
constexpr double kWedgeMarginDegrees = 0.5;
constexpr double kPi = 3.141592653589793;
constexpr int kWaitMilliseconds = 5;

// The direction in degrees (0..180) from a candidate to the point at offset (dx, dy) below it,
// rounded exactly as the vote defines it, for every offset a support point can have: dx from
// -(width - 1) to width - 1, dy from 0 to height / 2 - 1.
class DirectionTable {
 public:
  DirectionTable(int width, int height)
      : width_(width), height_(height), stride_(2 * width - 1), rows_(height / 2) {
    directions_.resize(static_cast<size_t>(stride_) * std::max(rows_, 0));
    for (int dy = 0; dy < rows_; ++dy) {
      for (int dx = -(width - 1); dx <= width - 1; ++dx) {
        float theta = 0;
        if (dx != 0 || dy != 0) {
          theta = static_cast<float>(std::atan2(double(float(dy)), double(float(dx)))) *
                  kDegreesPerRadian;
          if (theta < 0) theta += 360;
        }
        directions_[static_cast<size_t>(dy) * stride_ + dx + width - 1] = theta;
      }
    }
  }

  bool Fits(int width, int height) const { return width == width_ && height == height_; }
  // Row dy of the table, indexed by dx + width - 1.
  const float* Row(int dy) const { return directions_.data() + static_cast<size_t>(dy) * stride_; }

 private:
  int width_;
  int height_;
  int stride_;
  int rows_;
  std::vector<float> directions_;
};

// The table depends on the picture size only; video frames keep their size, so it is built once
// per thread and size rather than once per vote.
const DirectionTable& DirectionsFor(int width, int height) {
  thread_local std::unique_ptr<DirectionTable> table;
  if (!table || !table->Fits(width, height))
    table = std::make_unique<DirectionTable>(width, height);
  return *table;
}

// Whether an edge of orientation `phi` points along direction `theta`, both in degrees, compared
// modulo 180 in single precision.
inline bool PointsAlong(float phi, float theta) {
  float d1 = std::fabs(phi - theta);
  float d2 = std::fabs(phi - (theta + 180));
  if (d1 > 180) d1 = 360 - d1;
  if (d2 > 180) d2 = 360 - d2;
  return std::min(d1, d2) <= kMaxDifferenceDegrees;
}

// The candidates of one vote, row by row, with their two support sums.
struct Candidates {
  std::vector<int> column;     // sorted within each row
  std::vector<int> rowBegin;   // candidates of row y: [rowBegin[y], rowBegin[y + 1])
  std::vector<int> busyRows;   // rows holding at least one candidate, ascending
  std::vector<int32_t> right;  // support from points on the right and straight below
  std::vector<int32_t> left;
};

Candidates CollectCandidates(const cv::Mat& density) {
  Candidates candidates;
  candidates.rowBegin.reserve(density.rows + 1);
  for (int y = 0; y < density.rows; ++y) {
    candidates.rowBegin.push_back(static_cast<int>(candidates.column.size()));
    const float* row = density.ptr<float>(y);
    for (int x = 0; x < density.cols; ++x) {
      if (row[x] >= kMinCandidateDensity) candidates.column.push_back(x);
    }
    if (static_cast<int>(candidates.column.size()) > candidates.rowBegin.back()) {
      candidates.busyRows.push_back(y);
    }
  }
  candidates.rowBegin.push_back(static_cast<int>(candidates.column.size()));
  candidates.right.assign(candidates.column.size(), 0);
  candidates.left.assign(candidates.column.size(), 0);
  return candidates;
}

// A range of candidate columns, both ends included.
struct ColumnRange {
  int first;
  int last;
};

// The wedge of candidates a support point may point at: one or two direction intervals (two when
// the orientation lies within the margin of 0 or 180 degrees, where the wedge wraps), each kept as
// the cotangents of its ends so that row dy spans columns px - dy * cot(low) .. px - dy *
// cot(high).
class Wedge {
 public:
  Wedge(float phi, int px, int width) : px_(px), width_(width) {
    // Outside 0..180 (or not a number) the modulo-180 reasoning below does not hold; such a point
    // is tested against every candidate of its rows.
    everywhere_ = !(phi >= 0 && phi <= 180);
    if (everywhere_) return;
    const double low = phi - kMaxDifferenceDegrees - kWedgeMarginDegrees;
    const double high = phi + kMaxDifferenceDegrees + kWedgeMarginDegrees;
    AddInterval(std::max(0.0, low), std::min(180.0, high));
    if (low < 0) AddInterval(180 + low, 180);
    if (high > 180) AddInterval(0, high - 180);
  }

  // The column ranges of row dy below the point, ascending and disjoint. Returns their count.
  int Columns(int dy, ColumnRange ranges[2]) const {
    if (everywhere_ || dy == 0) {
      // In the point's own row the direction is 0 or 180, outside the cotangent picture.
      ranges[0] = {0, width_ - 1};
      return 1;
    }
    int count = 0;
    for (int i = 0; i < intervals_; ++i) {
      const double first = std::floor(px_ - dy * cotLow_[i]) - 1;
      const double last = std::ceil(px_ - dy * cotHigh_[i]) + 1;
      const int a = static_cast<int>(std::clamp(first, 0.0, double(width_)));
      const int b = static_cast<int>(std::clamp(last, -1.0, double(width_ - 1)));
      if (a <= b) ranges[count++] = {a, b};
    }
    if (count == 2) {
      if (ranges[1].first < ranges[0].first) std::swap(ranges[0], ranges[1]);
      if (ranges[1].first <= ranges[0].last) {
        ranges[0].last = std::max(ranges[0].last, ranges[1].last);
        count = 1;
      }
    }
    return count;
  }

 private:
  void AddInterval(double lowDegrees, double highDegrees) {
    cotLow_[intervals_] = Cotangent(lowDegrees);
    cotHigh_[intervals_] = Cotangent(highDegrees);
    ++intervals_;
  }
  static double Cotangent(double degrees) {
    const double radians = degrees * kPi / 180;
    return std::cos(radians) / std::sin(radians);  // +inf at 0
  }

  int px_;
  int width_;
  bool everywhere_ = false;
  int intervals_ = 0;
  double cotLow_[2] = {0, 0};
  double cotHigh_[2] = {0, 0};
};

}  // namespace

cv::Mat ScoreVoteCandidates(const cv::Mat& longLine, const cv::Mat& orientation,
                            const cv::Mat& density) {
  if (longLine.empty() || longLine.type() != CV_8UC1 || orientation.type() != CV_32FC1 ||
      density.type() != CV_32FC1 || orientation.size() != longLine.size() ||
      density.size() != longLine.size()) {
    return cv::Mat();
  }
  const int width = longLine.cols;
  const int height = longLine.rows;
  cv::Mat accumulator(height, width, CV_32F, cv::Scalar(0));
  Candidates candidates = CollectCandidates(density);
  if (candidates.column.empty()) return accumulator;
  const DirectionTable& directions = DirectionsFor(width, height);

  // A point counts for a candidate in row y when y <= py < y + height / 2 and py lies below the
  // top third; points of the top third are never looked at.
  const int reach = height / 2;
  for (int py = height / 3 + 1; py < height; ++py) {
    const uint8_t* marks = longLine.ptr<uint8_t>(py);
    const float* orientations = orientation.ptr<float>(py);
    const int topRow = std::max(0, py - reach + 1);
    const auto rowsBegin =
        std::lower_bound(candidates.busyRows.begin(), candidates.busyRows.end(), topRow);
    for (int px = 0; px < width; ++px) {
      if (marks[px] == 0) continue;
      const float phi = orientations[px];
      const Wedge wedge(phi, px, width);
      for (auto row = rowsBegin; row != candidates.busyRows.end() && *row <= py; ++row) {
        const int y = *row;
        const int dy = py - y;
        const float* thetaAt = directions.Row(dy) + px + width - 1;  // thetaAt[-x]
        const int* rowFirst = candidates.column.data() + candidates.rowBegin[y];
        const int* rowEnd = candidates.column.data() + candidates.rowBegin[y + 1];
        ColumnRange ranges[2];
        const int rangeCount = wedge.Columns(dy, ranges);
        for (int r = 0; r < rangeCount; ++r) {
          for (const int* c = std::lower_bound(rowFirst, rowEnd, ranges[r].first);
               c != rowEnd && *c <= ranges[r].last; ++c) {
            const float theta = thetaAt[-*c];
            if (!PointsAlong(phi, theta)) continue;
            const size_t k = static_cast<size_t>(c - candidates.column.data());
            // Straight below the candidate the direction rounds to 90.00002, so such a point
            // counts on the left, as the rounding dictates.
            if (theta <= 90) {
              candidates.right[k] += py;
            } else {
              candidates.left[k] += py;
            }
          }
        }
      }
    }
  }

  for (int y = 0; y < height; ++y) {
    float* scores = accumulator.ptr<float>(y);
    for (int k = candidates.rowBegin[y]; k < candidates.rowBegin[y + 1]; ++k) {
      const int32_t right = candidates.right[k];
      const int32_t left = candidates.left[k];
      const double score = 0.7 * std::min(right, left) + 0.3 * std::max(right, left);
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

  // The old 3x3 Gaussian replicated the border pixels; OpenCV 4 defaults to reflect-101.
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

  if (inspection_.Enabled()) {
    // An all-zero map has no maximum to divide by; it is shown as it is, all black.
    if (votedScore > 0) {
      for (int y = 0; y < accumulator.rows; ++y) {
        float* scores = accumulator.ptr<float>(y);
        for (int x = 0; x < accumulator.cols; ++x) scores[x] /= votedScore;
      }
    }
    inspection_.Show("Vote", accumulator);
    cv::Mat vote8;
    accumulator.convertTo(vote8, CV_8U, 255.0);  // rounds to nearest and clamps to 0..255
    inspection_.Save("vote.bmp", vote8);
    cv::Mat inverse;
    cv::bitwise_not(vote8, inverse);
    inspection_.Save("vote inverse.bmp", inverse);
    inspection_.WaitEvents(kWaitMilliseconds);
  }
  return 1;
}

}  // namespace trellon
