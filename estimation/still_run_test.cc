#include "estimation/still_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "estimation/estimate_marks.h"
#include "estimation/frame_run.h"
#include "evaluation/ground_truth_score.h"
#include "io/frame_preparation.h"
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

  // The runner uses the default method, so this comparison holds only while that method gives the
  // edge estimator's point and score.
  VanishingPointEstimator direct;
  const cv::Mat colour = cv::imread(picture, cv::IMREAD_COLOR);
  direct.Process(colour);
  EXPECT_EQ(result.estimate.point, direct.result().point);
  EXPECT_EQ(result.estimate.score, direct.result().score);
  EXPECT_TRUE(result.estimate.found);
  EXPECT_EQ(result.width, colour.cols);
  EXPECT_EQ(result.height, colour.rows);
  EXPECT_GE(result.Milliseconds(), 0.0);

  // The saved picture is the picture itself but for a green disc of radius 8 on the estimate
  // (the disc's rim, between radius 8 and 9, is left to the rasteriser).
  inspection.Flush();
  // A bitmap stores pixels without loss, so the colours below can be compared exactly.
  const cv::Mat saved = cv::imread(folder / kMarkBitmapName, cv::IMREAD_COLOR);
  ASSERT_EQ(saved.size(), colour.size());
  int green = 0, unchanged = 0;
  for (int y = 0; y < saved.rows; ++y) {
    for (int x = 0; x < saved.cols; ++x) {
      const int dx = x - result.estimate.point.x, dy = y - result.estimate.point.y;
      // Squared distances avoid a root. An offset of (5, 5) gives 50, which is over 49 but not
      // over 81, so that pixel is in the band left unchecked.
      const int squared = dx * dx + dy * dy;
      if (squared <= 7 * 7) {
        green += saved.at<cv::Vec3b>(y, x) == cv::Vec3b(0, 255, 0);
      } else if (squared > 9 * 9) {
        unchanged += saved.at<cv::Vec3b>(y, x) == colour.at<cv::Vec3b>(y, x);
      }
    }
  }
  // The expected counts come from the same distance tests on a 19x19 square. `outside` counts the
  // pixels within radius 9, those kept out of the unchanged check, hence the subtraction from the
  // total. Both counts need the estimate at least 9 pixels from every border, or part of the disc
  // would be cut off.
  int inside = 0, outside = 0;
  for (int dy = -9; dy <= 9; ++dy) {
    for (int dx = -9; dx <= 9; ++dx) inside += dx * dx + dy * dy <= 7 * 7;
  }
  for (int dy = -9; dy <= 9; ++dy) {
    for (int dx = -9; dx <= 9; ++dx) outside += dx * dx + dy * dy <= 9 * 9;
  }
  EXPECT_EQ(green, inside) << "the disc is green";
  EXPECT_EQ(unchanged, static_cast<int>(saved.total()) - outside) << "nothing else is drawn";

  const std::filesystem::path scene(picture);
  const auto truth = ScoreAgainstGroundTruth(scene.parent_path().string(),
                                             scene.filename().string(), result.estimate.point);
  // Must stop the test when empty, as the next line dereferences the optional.
  ASSERT_TRUE(truth.has_value());
  EXPECT_LT(truth->distance, 20.0f);
}

TEST(StillRunTest, AnUnreadablePictureRunsNothingAndAPictureWithoutTruthIsNotScored) {
  const testing::TempFolder folder;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // runner opens the file.
  std::ofstream(folder / "broken.bmp") << "not a picture";
  StillRunner runner(nullptr);
  StillRunResult result;
  EXPECT_FALSE(runner.Run(folder / "broken.bmp", &result));
  EXPECT_FALSE(runner.Run(folder / "missing.bmp", &result));
  EXPECT_FALSE(runner.estimator().result().found) << "no Process ran";
  EXPECT_FALSE(ScoreAgainstGroundTruth(folder.path().string(), "broken.bmp", {1, 1}));
}

// A runner without inspection estimates each picture where it was loaded, and one that warms up
// estimates its first picture once more untimed: every method gives the same results as the whole
// still run (copied into the working image and marked, for an inspection to see), picture after
// picture, with no state carried from the warm-up.
TEST(StillRunTest, AWarmedUpRunnerWithoutInspectionGivesTheStillRunsResultsForEveryMethod) {
  struct Shown : Inspection {
    bool Enabled() const override { return true; }
  } shown;
  for (int m = 0; m < kMethodCount; ++m) {
    const EstimationMethod method = MethodAt(m);
    StillRunner plain(&shown, method), warmed(nullptr, method);
    warmed.WarmUpOnFirstPicture();
    for (int scene = 0; scene < 3; ++scene) {
      const std::string picture = testing::ScenePicture(testing::kDemoScenes, scene).string();
      StillRunResult expected, result;
      ASSERT_TRUE(plain.Run(picture, &expected));
      ASSERT_TRUE(warmed.Run(picture, &result));
      EXPECT_EQ(result.estimate.point, expected.estimate.point) << MethodName(method) << scene;
      EXPECT_EQ(result.estimate.score, expected.estimate.score) << MethodName(method) << scene;
      EXPECT_EQ(result.estimate.found, expected.estimate.found) << MethodName(method) << scene;
      EXPECT_EQ(result.source, expected.source) << MethodName(method) << scene;
      EXPECT_EQ(cv::Size(result.width, result.height), cv::Size(expected.width, expected.height));
    }
  }
}

// The warm-up is one more estimate of the first picture only, and none with an inspection that
// shows or saves: the edge method's segment line, printed once an estimate, counts the estimates.
TEST(StillRunTest, TheWarmUpEstimatesTheFirstPictureOnceMoreAndNeverWithAnEnabledInspection) {
  struct CountingInspection : Inspection {
    explicit CountingInspection(bool enabled) : enabled(enabled) {}
    bool Enabled() const override { return enabled; }
    void Print(const std::string& /*text*/) override { ++estimates; }
    bool enabled;
    int estimates = 0;
  };
  const struct {
    bool enabled;
    int estimatesOfFirst;
  } cases[] = {{false, 2}, {true, 1}};
  for (const auto& c : cases) {
    CountingInspection inspection(c.enabled);
    StillRunner runner(&inspection);
    runner.WarmUpOnFirstPicture();
    StillRunResult result;
    ASSERT_TRUE(runner.Run(testing::ScenePicture(testing::kDemoScenes, 0), &result));
    EXPECT_EQ(inspection.estimates, c.estimatesOfFirst) << "enabled " << c.enabled;
    ASSERT_TRUE(runner.Run(testing::ScenePicture(testing::kDemoScenes, 1), &result));
    EXPECT_EQ(inspection.estimates, c.estimatesOfFirst + 1) << "enabled " << c.enabled;
  }
}

// A frame is resized to 640 wide and estimated there, with a white ring on the estimate; a frame
// the system cannot take leaves everything as it was.
TEST(FrameRunTest, EstimatesTheResizedFrameAndRingsTheEstimate) {
  const cv::Mat scene = cv::imread(testing::ScenePicture(testing::kLargeScenes, 0).string());
  // Makes sure the scene really needs resizing: 1280 wide is halved to 640.
  ASSERT_EQ(scene.cols, 1280);
  FrameRunner runner(nullptr);
  FrameRunResult result;
  std::string refused;
  ASSERT_TRUE(runner.Run(scene, &result, &refused)) << refused;
  const cv::Mat& marked = runner.markedFrame();
  ASSERT_EQ(marked.size(), cv::Size(640, 480));

  // Repeats the preparation separately to get the same pixels without the ring, both for the
  // direct estimate and for the hollow check.
  cv::Mat source, work;
  ASSERT_TRUE(PrepareFrame(scene, &source, &work, &refused));
  VanishingPointEstimator direct;
  direct.Process(work);
  EXPECT_TRUE(result.estimate.found);
  EXPECT_EQ(result.estimate.point, direct.result().point);
  EXPECT_EQ(result.estimate.score, direct.result().score);
  EXPECT_GE(result.Milliseconds(), 0.0);
  const VanishingPoint p = result.estimate.point;
  // `at` takes the row first, so y comes before x; the pixel tested lies 4 to the right of the
  // centre.
  EXPECT_EQ(marked.at<cv::Vec3b>(p.y, p.x + 4), cv::Vec3b(255, 255, 255)) << "the ring";
  EXPECT_EQ(marked.at<cv::Vec3b>(p.y, p.x), work.at<cv::Vec3b>(p.y, p.x)) << "hollow";

  // Scaled to 640 wide, a single row of 4000 pixels would be only 0.16 rows high.
  const cv::Mat flat(1, 4000, CV_8UC3, cv::Scalar::all(9));
  EXPECT_FALSE(runner.Run(flat, &result, &refused));
  EXPECT_FALSE(refused.empty());
  EXPECT_EQ(runner.markedFrame().size(), cv::Size(640, 480)) << "the last frame stays";
}

TEST(EstimateMarksTest, ADiscForPicturesAndARingForFrames) {
  cv::Mat picture(40, 40, CV_8UC3, cv::Scalar::all(0));
  DrawEstimateMark(&picture, {20, 20});
  EXPECT_EQ(picture.at<cv::Vec3b>(20, 20), cv::Vec3b(0, 255, 0));
  EXPECT_EQ(picture.at<cv::Vec3b>(20, 28), cv::Vec3b(0, 255, 0)) << "radius 8";
  // Column 30 is 10 from the centre, clear of the rim; column 29, at distance 9, is not tested.
  EXPECT_EQ(picture.at<cv::Vec3b>(20, 30), cv::Vec3b(0, 0, 0));

  cv::Mat frame(40, 40, CV_8UC3, cv::Scalar::all(0));
  DrawFrameMark(&frame, {20, 20});
  EXPECT_EQ(frame.at<cv::Vec3b>(20, 20), cv::Vec3b(0, 0, 0)) << "hollow";
  EXPECT_EQ(frame.at<cv::Vec3b>(20, 24), cv::Vec3b(255, 255, 255)) << "radius 4";
  EXPECT_EQ(frame.at<cv::Vec3b>(20, 27), cv::Vec3b(0, 0, 0));
}

}  // namespace
}  // namespace trellon
