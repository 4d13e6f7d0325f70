#include "surface/surface_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "surface/surface_image.h"
#include "tools/scene_layout.h"
#include "tools/scene_renderer.h"

namespace trellon {
namespace {

float Diagonal(const cv::Mat& picture) { return std::hypot(picture.cols, picture.rows); }

// The point where the line through (x0, y0, x1, y1) crosses row y.
float XAtRow(const cv::Vec4f& line, float y) {
  return line[0] + (line[2] - line[0]) * (y - line[1]) / (line[3] - line[1]);
}

struct SidewalkCase {
  const char* what;
  scenes::Verge left, right;
  bool trunks;  // trees and posts beside the walkway, facades gone
  int width, height;
};

// A rendered walkway between verges: the borders found are the walkway's, and they cross at its
// vanishing point.
TEST(SurfaceEstimatorTest, TheBordersOfARenderedWalkwayCrossAtItsPoint) {
  const SidewalkCase cases[] = {
      {"grass both sides", scenes::Verge::kGrass, scenes::Verge::kGrass, false, 640, 480},
      {"soil then grass, trunks", scenes::Verge::kSoilThenGrass, scenes::Verge::kGrass, true, 640,
       480},
      {"grass and a road, small", scenes::Verge::kGrass, scenes::Verge::kRoad, false, 320, 240},
      {"tall picture, trunks", scenes::Verge::kGrass, scenes::Verge::kGrass, true, 480, 640},
  };
  SurfaceEstimator estimator;  // one estimator for all: nothing of a picture stays for the next
  for (const int seed : {31, 32, 34}) {
    for (const SidewalkCase& c : cases) {
      scenes::SceneLayout layout = scenes::RandomSceneLayout(seed, 0, c.width, c.height);
      layout.verge_left = c.left;
      layout.verge_right = c.right;
      layout.facades.clear();
      if (!c.trunks) layout.posts.clear();
      const cv::Mat picture = scenes::RenderScene(layout);
      const cv::Point2d truth = layout.VanishingPoint();
      const std::string what = std::string(c.what) + ", seed " + std::to_string(seed);

      const SurfaceEstimate estimate = estimator.Estimate(picture);
      ASSERT_TRUE(estimate.found) << what;
      EXPECT_LT(cv::norm(cv::Point2d(estimate.point) - truth) / Diagonal(picture), 0.05) << what;
      EXPECT_GE(estimate.confidence, kMinSurfaceConfidence) << what;
      // Both borders start at the point and part at the bottom, the left one left of the right.
      for (const cv::Vec4f& border : {estimate.leftBorder, estimate.rightBorder}) {
        EXPECT_FLOAT_EQ(border[0], estimate.point.x) << what;
        EXPECT_FLOAT_EQ(border[1], estimate.point.y) << what;
        EXPECT_FLOAT_EQ(border[3], static_cast<float>(picture.rows) - 0.5f) << what;
      }
      EXPECT_LT(estimate.leftBorder[2], estimate.rightBorder[2]) << what;
      // The walkway under the camera lies between them: its centre line's foot, the middle.
      const float bottom = static_cast<float>(picture.rows) - 1;
      EXPECT_LT(XAtRow(estimate.leftBorder, bottom), picture.cols / 2.0f) << what;
      EXPECT_GT(XAtRow(estimate.rightBorder, bottom), picture.cols / 2.0f) << what;
      ASSERT_EQ(estimator.likeness().size(), cv::Size(kSurfaceWorkingWidth, kSurfaceWorkingHeight));
      double high = 0;
      cv::minMaxLoc(estimator.apexScore(), nullptr, &high);
      EXPECT_FLOAT_EQ(static_cast<float>(high), 1.0f) << what;
    }
  }
}

// A picture the caller shrank already (as the fused method hands over the texture's) gives the
// same estimate as the picture itself, at the sizes that are shrunk and the one that is not.
TEST(SurfaceEstimatorTest, APreparedPictureGivesTheSameEstimate) {
  SurfaceEstimator plain, given;
  for (const cv::Size size : {cv::Size(640, 480), cv::Size(640, 640), cv::Size(320, 240)}) {
    const cv::Mat picture =
        scenes::RenderScene(scenes::RandomSceneLayout(31, 1, size.width, size.height));
    cv::Mat prepared;
    cv::resize(picture, prepared, cv::Size(kSurfacePreparedWidth, kSurfacePreparedHeight), 0, 0,
               cv::INTER_AREA);
    const SurfaceEstimate a = plain.Estimate(picture);
    const SurfaceEstimate b = given.Estimate(picture, prepared);
    ASSERT_TRUE(a.found) << size;
    EXPECT_EQ(a.point, b.point) << size;
    EXPECT_EQ(a.confidence, b.confidence) << size;
    EXPECT_EQ(a.leftBorder, b.leftBorder) << size;
    EXPECT_EQ(a.rightBorder, b.rightBorder) << size;
    EXPECT_EQ(cv::norm(plain.likeness(), given.likeness(), cv::NORM_INF), 0) << size;
  }
}

// Pictures without a walkway between borders give no estimate, never a made-up point; pictures
// the estimator cannot use give none either.
TEST(SurfaceEstimatorTest, NoSurfaceBetweenBordersGivesNoEstimate) {
  cv::Mat noise(480, 640, CV_8UC3);
  cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::Mat halves(480, 640, CV_8UC3, cv::Scalar(40, 160, 60));
  halves(cv::Rect(0, 0, 640, 240)).setTo(cv::Scalar(200, 180, 170));  // sky over a lawn
  cv::Mat stripes(480, 640, CV_8UC3, cv::Scalar(90, 90, 90));
  for (int x = 0; x < 640; x += 40) stripes.colRange(x, x + 20).setTo(cv::Scalar(200, 200, 200));
  const struct {
    const char* what;
    cv::Mat picture;
    bool usable;
  } cases[] = {
      {"even grey", cv::Mat(480, 640, CV_8UC3, cv::Scalar(128, 128, 128)), true},
      {"noise", noise, true},
      {"sky over a lawn", halves, true},
      {"upright stripes", stripes, true},
      {"empty", cv::Mat(), false},
      {"grey channel", cv::Mat(480, 640, CV_8UC1, cv::Scalar(128)), false},
      {"smaller than the working picture", cv::Mat(59, 79, CV_8UC3, cv::Scalar(1, 2, 3)), false},
  };
  SurfaceEstimator estimator;
  for (const auto& c : cases) {
    const SurfaceEstimate estimate = estimator.Estimate(c.picture);
    EXPECT_FALSE(estimate.found) << c.what;
    EXPECT_LT(estimate.confidence, kMinSurfaceConfidence) << c.what;
    EXPECT_EQ(estimate.point, cv::Point2f()) << c.what;
    EXPECT_EQ(estimator.likeness().empty(), !c.usable) << c.what;
  }
}

// The inspection image shows the borders in yellow from the ring at the point down to the bottom.
TEST(SurfaceEstimatorTest, TheInspectionImageDrawsTheBorders) {
  scenes::SceneLayout layout = scenes::RandomSceneLayout(31, 0, 640, 480);
  layout.facades.clear();
  const cv::Mat picture = scenes::RenderScene(layout);
  SurfaceEstimator estimator;
  const SurfaceEstimate estimate = estimator.Estimate(picture);
  ASSERT_TRUE(estimate.found);
  const cv::Mat image = DrawSurface(picture, estimator.likeness(), estimate);
  ASSERT_EQ(image.size(), picture.size());
  ASSERT_EQ(image.type(), CV_8UC3);
  const auto yellowNear = [&](const cv::Vec4f& border, float share) {
    const float y = border[1] + share * (border[3] - border[1]);
    const int x = static_cast<int>(std::lround(XAtRow(border, y)));
    for (int dx = -2; dx <= 2; ++dx) {
      if (x + dx < 0 || x + dx >= image.cols) continue;
      const cv::Vec3b bgr = image.at<cv::Vec3b>(static_cast<int>(std::lround(y)), x + dx);
      if (bgr[0] < 80 && bgr[1] > 200 && bgr[2] > 200) return true;
    }
    return false;
  };
  for (const float share : {0.3f, 0.6f, 0.9f}) {
    EXPECT_TRUE(yellowNear(estimate.leftBorder, share)) << share;
    EXPECT_TRUE(yellowNear(estimate.rightBorder, share)) << share;
  }
  // Without an estimate, no borders: the tinted picture alone, where the borders are not drawn.
  const cv::Mat none = DrawSurface(picture, estimator.likeness(), SurfaceEstimate{});
  cv::Mat differs;
  cv::compare(none.reshape(1), image.reshape(1), differs, cv::CMP_NE);
  EXPECT_GT(cv::countNonZero(differs), 0);
  EXPECT_LT(cv::countNonZero(differs), picture.total() / 20);
  EXPECT_TRUE(DrawSurface(cv::Mat(), cv::Mat(), estimate).empty());
}

}  // namespace
}  // namespace trellon
