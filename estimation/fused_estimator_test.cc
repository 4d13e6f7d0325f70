#include "estimation/fused_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "estimation/fusion.h"
#include "evaluation/ground_truth.h"
#include "testing/real_pictures.h"
#include "tools/scene_layout.h"
#include "tools/scene_renderer.h"

namespace trellon {
namespace {

TextureEvidence TextureAt(bool found, cv::Point2f point) {
  TextureEvidence texture;
  texture.estimate.found = found;
  texture.estimate.point = point;
  return texture;
}

EdgeEvidence EdgesAt(bool found, cv::Point2f point) {
  EdgeEvidence edges;
  edges.found = found;
  edges.point = point;
  return edges;
}

TEST(FusionRuleTest, ChoosesFromWhatEachMethodFound) {
  const cv::Size size(320, 240);  // diagonal 400: 0.05 of it is 20 pixels
  const cv::Point2f t(160, 100), near(175, 110), far(60, 40);
  struct Case {
    const char* name;
    bool textureFound, edgesFound;
    cv::Point2f edgesPoint;
    bool found;
    FusedSource source;
    cv::Point2f point;
  } const cases[] = {
      {"neither found", false, false, near, false, FusedSource::kNone, cv::Point2f(0, 0)},
      {"only the edges", false, true, far, true, FusedSource::kEdges, far},
      {"only the texture", true, false, far, true, FusedSource::kTexture, t},
      {"both agree: the sharper edge point", true, true, near, true, FusedSource::kEdges, near},
      // Far apart, and no line evidence to rise above chance: the texture holds.
      {"both disagree, no lines", true, true, far, true, FusedSource::kTexture, t},
  };
  FusionRule rule;
  for (const Case& c : cases) {
    const FusedEstimate fused =
        rule.Fuse(TextureAt(c.textureFound, t), EdgesAt(c.edgesFound, c.edgesPoint), size);
    EXPECT_EQ(fused.found, c.found) << c.name;
    EXPECT_EQ(fused.source, c.source) << c.name;
    EXPECT_EQ(fused.point, c.point) << c.name;
  }
}

TEST(FusedEstimatorTest, RenderedWalkwaysLieNearTheirVanishingPoint) {
  FusedEstimator estimator;
  double sum = 0;
  const int count = 8;
  for (int i = 0; i < count; ++i) {
    const scenes::SceneLayout layout = scenes::RandomSceneLayout(11, i, 320, 240);
    const cv::Point2d truth = layout.VanishingPoint();
    const FusedResult result = estimator.Estimate(scenes::RenderScene(layout));
    ASSERT_TRUE(result.fused.found) << "scene " << i;
    const double error =
        std::hypot(result.fused.point.x - truth.x, result.fused.point.y - truth.y) / 400.0;
    EXPECT_LE(error, 0.03) << "scene " << i;
    sum += error;
    // The fused point is one of the two methods' points.
    EXPECT_TRUE(result.fused.point == result.edgesPoint ||
                result.fused.point == result.texture.point);
  }
  EXPECT_LE(sum / count, 0.01);
}

TEST(FusedEstimatorTest, AFeaturelessPictureGivesNoEstimate) {
  FusedEstimator estimator;
  for (const cv::Mat& picture : {cv::Mat(240, 320, CV_8UC3, cv::Scalar(90, 120, 150)), cv::Mat()}) {
    const FusedResult result = estimator.Estimate(picture);
    EXPECT_FALSE(result.edgesFound);
    EXPECT_FALSE(result.texture.found);
    EXPECT_FALSE(result.fused.found);
    EXPECT_EQ(result.fused.point, cv::Point2f(0, 0));
  }
}

// The opt-in real pictures (for road320: texture 0.041, fused 0.041, edge method 0.21 measured).
TEST(FusedEstimatorTest, RealRoadsLieNearTheirVanishingPoint) {
  const auto folder = testing::RealPictureFolder();
  if (!folder) GTEST_SKIP() << testing::kRealPicturesNotRun;
  FusedEstimator estimator;
  double textureSum = 0, fusedSum = 0;
  int count = 0;
  for (const auto& path : testing::RealPictures(*folder)) {
    int x = 0, y = 0;
    if (!ReadGroundTruth(path.string(), &x, &y)) continue;
    const cv::Mat picture = cv::imread(path.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(picture.empty()) << path;
    const FusedResult result = estimator.Estimate(picture);
    const double diagonal = std::hypot(picture.cols, picture.rows);
    const cv::Point2f truth(static_cast<float>(x), static_cast<float>(y));
    textureSum += cv::norm(result.texture.point - truth) / diagonal;
    fusedSum += cv::norm(result.fused.point - truth) / diagonal;
    ++count;
  }
  ASSERT_GT(count, 0) << "no labelled pictures in " << *folder;
  EXPECT_LE(textureSum / count, 0.05);
  EXPECT_LE(fusedSum / count, 0.05);
}

}  // namespace
}  // namespace trellon
