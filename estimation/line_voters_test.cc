/*
 * Draws seven synthetic lines, builds one voter per line pixel by hand and compares them with the
 * merged voters from Collect. The merged list must be less than half as long, keep the total
 * weight and score nearly the same map. The three sizes cover equal scale factors of 1 and 0.5 and
 * an uneven pair, so directions are tested both unchanged and stretched. Refused maps come last.
 */
#include "estimation/line_voters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "texture/texture_estimator.h"

namespace trellon {
namespace {

constexpr float kDegreesPerRadian = 57.2957795f;

// Long-line maps of a picture of `size`: lines from the bottom toward (0.55, 0.3) of the picture.
void ConvergingLines(cv::Size size, cv::Mat* longLine, cv::Mat* orientation) {
  *longLine = cv::Mat(size, CV_8U, cv::Scalar(0));
  *orientation = cv::Mat(size, CV_32F, cv::Scalar(0));
  const cv::Point2f meet(0.55f * size.width, 0.3f * size.height);
  for (int i = 0; i < 7; ++i) {
    // The feet run from 0.05 to 0.95 of the width, and the row stays inside the map.
    const cv::Point2f foot(size.width * (0.05f + 0.15f * i), size.height - 2.0f);
    const cv::Point2f way = (meet - foot) / static_cast<float>(cv::norm(meet - foot));
    float direction = std::atan2(way.y, way.x) * kDegreesPerRadian;
    // The lines climb, so atan2 gives negative angles: -60 becomes 120, the same undirected line.
    if (direction < 0) direction += 180.0f;
    // Half-pixel steps leave no gaps after rounding, and stopping at 0.8 of the way keeps the
    // lines from meeting in one point.
    for (float t = 0; t < 0.8f * cv::norm(meet - foot); t += 0.5f) {
      const cv::Point p(cvRound(foot.x + t * way.x), cvRound(foot.y + t * way.y));
      longLine->at<uchar>(p) = 255;
      orientation->at<float>(p) = direction;
    }
  }
}

TEST(LineVotersTest, MergedVotersVoteAsTheirPixelsAndWeighTheirLength) {
  TextureVote vote;
  for (const cv::Size size : {cv::Size(320, 240), cv::Size(640, 480), cv::Size(640, 640)}) {
    cv::Mat longLine, orientation;
    ConvergingLines(size, &longLine, &orientation);
    const float sx = 320.0f / size.width, sy = 240.0f / size.height;
    // One voter per pixel, as the lines were before merging.
    std::vector<TextureVoter> pixels;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        if (longLine.at<uchar>(y, x) == 0) continue;
        const cv::Point2f p = TextureEstimator::WorkingPoint(
            cv::Point2f(static_cast<float>(x), static_cast<float>(y)), size);
        const float radians = orientation.at<float>(y, x) / kDegreesPerRadian;
        float degrees =
            std::atan2(std::sin(radians) * sy, std::cos(radians) * sx) * kDegreesPerRadian;
        if (degrees < 0) degrees += 180.0f;
        // The fmod turns 180 into 0, matching the fold in Collect.
        pixels.push_back({p.x, p.y, std::fmod(degrees, 180.0f), std::sqrt(sx * sy)});
      }
    }
    LineVoters lines;
    std::vector<TextureVoter> merged;
    lines.Collect(longLine, orientation, &merged);
    EXPECT_LT(merged.size(), pixels.size() / 2) << size;
    double mergedWeight = 0;
    for (const TextureVoter& voter : merged) mergedWeight += voter.weight;
    EXPECT_NEAR(mergedWeight, pixels.size() * std::sqrt(sx * sy), 1e-2) << "the length kept";
    cv::Mat fromPixels, fromMerged;
    vote.Score(pixels, &fromPixels);
    vote.Score(merged, &fromMerged);
    double peak = 0;
    cv::minMaxLoc(fromPixels, nullptr, &peak);
    // Merging moves votes to mean positions, so the maps may differ, but nowhere by 5% of the
    // highest score.
    EXPECT_LT(cv::norm(fromPixels, fromMerged, cv::NORM_INF), 0.05 * peak) << size;
    // The slots are left clean: the same maps give the same voters again.
    std::vector<TextureVoter> again;
    // The same object is used again on purpose: sums left in its slots would change this second
    // result.
    lines.Collect(longLine, orientation, &again);
    ASSERT_EQ(again.size(), merged.size());
    EXPECT_EQ(again.back().weight, merged.back().weight);
  }
  LineVoters lines;
  // Starts with one voter, so an empty list afterwards proves that Collect cleared it.
  std::vector<TextureVoter> none = {{1, 1, 1, 1}};
  const cv::Mat line(240, 320, CV_8U, cv::Scalar(255));
  lines.Collect(line, cv::Mat(), &none);
  EXPECT_TRUE(none.empty()) << "no directions";
  lines.Collect(line, cv::Mat(200, 320, CV_32F, cv::Scalar(0)), &none);
  EXPECT_TRUE(none.empty()) << "maps of two sizes";
  lines.Collect(cv::Mat(), cv::Mat(), &none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace trellon
