#include "estimation/still_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "estimation/estimate_marks.h"
#include "evaluation/ground_truth_score.h"
#include "testing/temp_folder.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// One run on a demo scene: the same result as Process on the picture itself, the picture marked
// with the green disc and saved as "VP mark.bmp", and the distance to the scene's ground truth.
TEST(StillRunTest, EstimatesMarksSavesAndScoresAPicture) {
  const testing::TempFolder folder;
  FolderInspection inspection(folder.path().string());
  StillRunner runner(&inspection);
  const std::string picture = testing::ScenePicture(testing::kDemoScenes, 0).string();
  StillRunResult result;
  ASSERT_TRUE(runner.Run(picture, &result));

  VanishingPointEstimator direct;
  const cv::Mat colour = cv::imread(picture, cv::IMREAD_COLOR);
  direct.Process(colour);
  EXPECT_EQ(result.estimate.point, direct.result().point);
  EXPECT_EQ(result.estimate.score, direct.result().score);
  EXPECT_TRUE(result.estimate.found);
  EXPECT_EQ(result.width, colour.cols);
  EXPECT_EQ(result.height, colour.rows);
  EXPECT_GE(result.Milliseconds(), 0.0);

  cv::Mat marked = colour.clone();
  DrawEstimateMark(&marked, result.estimate.point);
  inspection.Flush();
  const cv::Mat saved = cv::imread(folder / kMarkBitmapName, cv::IMREAD_COLOR);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(cv::norm(saved, marked, cv::NORM_INF), 0);
  EXPECT_EQ(saved.at<cv::Vec3b>(result.estimate.point.y, result.estimate.point.x),
            cv::Vec3b(0, 255, 0));

  const std::filesystem::path scene(picture);
  const auto truth = ScoreAgainstGroundTruth(scene.parent_path().string(),
                                             scene.filename().string(), result.estimate.point);
  ASSERT_TRUE(truth.has_value());
  EXPECT_LT(truth->distance, 20.0f);
}

TEST(StillRunTest, AnUnreadablePictureRunsNothingAndAPictureWithoutTruthIsNotScored) {
  const testing::TempFolder folder;
  std::ofstream(folder / "broken.bmp") << "not a picture";
  StillRunner runner(nullptr);
  StillRunResult result;
  EXPECT_FALSE(runner.Run(folder / "broken.bmp", &result));
  EXPECT_FALSE(runner.Run(folder / "missing.bmp", &result));
  EXPECT_FALSE(runner.estimator().result().found) << "no Process ran";
  EXPECT_FALSE(ScoreAgainstGroundTruth(folder.path().string(), "broken.bmp", {1, 1}));
}

TEST(EstimateMarksTest, ADiscForPicturesAndARingForFrames) {
  cv::Mat picture(40, 40, CV_8UC3, cv::Scalar::all(0));
  DrawEstimateMark(&picture, {20, 20});
  EXPECT_EQ(picture.at<cv::Vec3b>(20, 20), cv::Vec3b(0, 255, 0));
  EXPECT_EQ(picture.at<cv::Vec3b>(20, 28), cv::Vec3b(0, 255, 0)) << "radius 8";
  EXPECT_EQ(picture.at<cv::Vec3b>(20, 30), cv::Vec3b(0, 0, 0));

  cv::Mat frame(40, 40, CV_8UC3, cv::Scalar::all(0));
  DrawFrameMark(&frame, {20, 20});
  EXPECT_EQ(frame.at<cv::Vec3b>(20, 20), cv::Vec3b(0, 0, 0)) << "hollow";
  EXPECT_EQ(frame.at<cv::Vec3b>(20, 24), cv::Vec3b(255, 255, 255)) << "radius 4";
  EXPECT_EQ(frame.at<cv::Vec3b>(20, 27), cv::Vec3b(0, 0, 0));
}

}  // namespace
}  // namespace trellon
