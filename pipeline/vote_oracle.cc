/*
 * Gathers the marked pixels into three parallel arrays, then gives each dense enough pixel two
 * sums, one per side, over the points whose orientation agrees with the direction to them. The
 * weighted sums become the score; other pixels stay 0.
 */
#include "pipeline/vote_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pipeline/angles.h"
#include "pipeline/vote_stage.h"

namespace trellon {

cv::Mat ScoreVoteCandidatesPlainly(const cv::Mat& longLine, const cv::Mat& orientation,
                                   const cv::Mat& density, const EdgeOptions& options) {
  if (!VoteInputsFit(longLine, orientation, density)) return cv::Mat();
  const int width = longLine.cols;
  const int height = longLine.rows;
  cv::Mat accumulator(height, width, CV_32F, cv::Scalar(0));

  // Both divisions round down. At height 480 they give 160 and 240, so a candidate in row 100
  // hears points in rows 161 to 339.
  const int topThird = height / 3;
  const int reach = height / 2;
  std::vector<float> pointX, pointY, pointPhi;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (longLine.at<uint8_t>(y, x) == 0) continue;
      pointX.push_back(static_cast<float>(x));
      pointY.push_back(static_cast<float>(y));
      pointPhi.push_back(orientation.at<float>(y, x));
    }
  }

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Written as a negation so that a NaN density is skipped too.
      if (!(density.at<float>(y, x) >= options.candidateDensity)) continue;
      int32_t right = 0;
      int32_t left = 0;
      for (size_t i = 0; i < pointX.size(); ++i) {
        const float px = pointX[i];
        const float py = pointY[i];
        const float phi = pointPhi[i];
        if (!(py >= y && py > topThird && py < y + reach)) continue;
        // A candidate that is itself a support point keeps direction 0 towards itself.
        float theta = 0;
        if (px != x || py != y) {
          theta =
              static_cast<float>(std::atan2(double(py - y), double(px - x))) * kDegreesPerRadian;
          if (theta < 0) theta += 360;
        }
        // Orientations have no sign, so theta and its opposite both count: phi 178 and theta 2
        // give d1 = 176 and d2 = 4, hence m = 4.
        float d1 = std::fabs(phi - theta);
        float d2 = std::fabs(phi - (theta + 180));
        if (d1 > 180) d1 = 360 - d1;
        if (d2 > 180) d2 = 360 - d2;
        const float m = std::min(d1, d2);
        if (m <= options.supportAngle) {
          // Straight below the candidate theta comes out as 90.00002, so such a point counts
          // on the left.
          if (theta <= kRightSideMaxDirection) {
            // A point weighs its row number, so lower points count for more.
            right += static_cast<int32_t>(py);
          } else {
            left += static_cast<int32_t>(py);
          }
        }
      }
      const double score = options.weakerSideWeight * std::min(right, left) +
                           options.strongerSideWeight * std::max(right, left);
      accumulator.at<float>(y, x) = static_cast<float>(score);
    }
  }
  return accumulator;
}

}  // namespace trellon
