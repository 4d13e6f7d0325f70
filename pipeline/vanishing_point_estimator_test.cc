/*
 * Runs whole pictures through one estimator and checks which point remains after each Process
 * call. The member vanishingPoint lives on between calls, while the result is built anew in each,
 * so the tests compare the two after good, featureless and unusable pictures. The later tests feed
 * pictures of different sets to the same estimator, to show that the images its stages keep do not
 * leak into the next estimate.
 */
#include "pipeline/vanishing_point_estimator.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Must match the initial value of VanishingPointEstimator::vanishingPoint.
const VanishingPoint kDefault{320, 120};

cv::Mat Picture(const std::string& set, size_t index) {
  const std::string path = testing::ScenePicture(set, index).string();
  cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
  // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void; an
  // unreadable file thus yields an empty picture and the test runs on.
  EXPECT_FALSE(picture.empty()) << "cannot read " << path;
  return picture;
}

std::string Text(const VanishingPoint& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

TEST(VanishingPointEstimatorTest, APictureItCannotUseLeavesThePoint) {
  // An empty picture and a single-channel one, where Process takes three channels.
  const cv::Mat unusable[] = {cv::Mat(), cv::Mat(4, 4, CV_8UC1, cv::Scalar(9))};
  VanishingPointEstimator estimator;
  for (const cv::Mat& picture : unusable) {
    estimator.Process(picture);
    EXPECT_EQ(estimator.vanishingPoint, kDefault) << "before any step";
  }
  estimator.Process(Picture(testing::kDemoScenes, 0));
  const VanishingPoint estimate = estimator.vanishingPoint;
  // After an estimate the same pictures must keep that estimate, not bring back the default.
  for (const cv::Mat& picture : unusable) {
    estimator.Process(picture);
    EXPECT_EQ(estimator.vanishingPoint, estimate) << "after a step";
  }
}

TEST(VanishingPointEstimatorTest, TakesTheVotedPointAndKeepsItThroughAReset) {
  VanishingPointEstimator estimator;
  estimator.Process(Picture(testing::kDemoScenes, 0));
  EXPECT_EQ(estimator.vanishingPoint, estimator.voteStage->votedPoint);
  EXPECT_NE(estimator.vanishingPoint, kDefault);
  const VanishingPoint estimate = estimator.vanishingPoint;
  // Process copied the voted point into the estimator, so resetting the stage must not reach that
  // copy.
  estimator.voteStage->Reset();
  EXPECT_EQ(estimator.vanishingPoint, estimate);
}

// The result says whether the point is this picture's estimate: a scene gives its voted point and
// score; a featureless picture and a picture the estimator cannot use give "not found".
TEST(VanishingPointEstimatorTest, TheResultTellsAnEstimateFromNone) {
  VanishingPointEstimator estimator;
  EXPECT_FALSE(estimator.result().found);
  estimator.Process(Picture(testing::kDemoScenes, 0));
  // A copy, because result() returns a reference to what the next Process overwrites.
  EstimateResult result = estimator.result();
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.point, estimator.voteStage->votedPoint);
  EXPECT_EQ(result.score, estimator.voteStage->votedScore);
  EXPECT_GT(result.score, 0.0f);

  // A uniform picture still goes through the vote, whose point (0, 0) is taken over with score 0;
  // only `found` tells it from a real corner estimate.
  estimator.Process(cv::Mat(240, 320, CV_8UC3, cv::Scalar(90, 120, 150)));
  result = estimator.result();
  EXPECT_FALSE(result.found);
  EXPECT_EQ(result.score, 0.0f);
  EXPECT_EQ(result.point, (VanishingPoint{0, 0}));

  estimator.Process(cv::Mat());
  EXPECT_FALSE(estimator.result().found);
  // The kept point is (0, 0) here, so a result left at its own default of (320, 120) would fail.
  EXPECT_EQ(estimator.result().point, estimator.vanishingPoint);
}

TEST(VanishingPointEstimatorTest, AFeaturelessPictureGivesTheFirstPixel) {
  VanishingPointEstimator estimator;
  estimator.Process(cv::Mat(240, 320, CV_8UC3, cv::Scalar(90, 120, 150)));
  EXPECT_EQ(estimator.vanishingPoint, (VanishingPoint{0, 0}));
}

TEST(VanishingPointEstimatorTest, AnEstimateDoesNotDependOnThePicturesBefore) {
  const cv::Mat a = Picture(testing::kDemoScenes, 1);
  const cv::Mat b = Picture(testing::kSmallScenes, 0);
  VanishingPointEstimator fresh;
  fresh.Process(a);
  const VanishingPoint aAlone = fresh.vanishingPoint;
  VanishingPointEstimator freshB;
  freshB.Process(b);
  const VanishingPoint bAlone = freshB.vanishingPoint;

  VanishingPointEstimator estimator;
  estimator.Process(a);
  EXPECT_EQ(estimator.vanishingPoint, aAlone);
  estimator.Process(b);
  EXPECT_EQ(estimator.vanishingPoint, bAlone)
      << Text(estimator.vanishingPoint) << " vs " << Text(bAlone);
  // Returning to the first picture shows that nothing of the second stays behind in the stages.
  estimator.Process(a);
  EXPECT_EQ(estimator.vanishingPoint, aAlone)
      << Text(estimator.vanishingPoint) << " vs " << Text(aAlone);
}

TEST(VanishingPointEstimatorTest, StageImagesFollowThePictureSize) {
  VanishingPointEstimator estimator;
  estimator.Process(Picture(testing::kDemoScenes, 2));
  ASSERT_EQ(estimator.lineEvidenceStage->densityImage.width(), 640);
  estimator.Process(Picture(testing::kSmallScenes, 1));
  const cv::Size small(320, 240);
  EXPECT_EQ(estimator.preprocessStage->smoothedImage.image().size(), small);
  EXPECT_EQ(estimator.lineEvidenceStage->longLineImage.image().size(), small);
  EXPECT_EQ(estimator.lineEvidenceStage->densityImage.image().size(), small);
  // The default point would fail here, as its x of 320 is not below the width of 320.
  EXPECT_LT(estimator.vanishingPoint.x, small.width) << Text(estimator.vanishingPoint);
  EXPECT_LT(estimator.vanishingPoint.y, small.height) << Text(estimator.vanishingPoint);
}

}  // namespace
}  // namespace trellon
