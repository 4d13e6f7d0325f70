/*
 * Runs the line evidence stage on pictures of one value and on a demo scene, then checks its
 * thresholds, its images and its inspection output. The fixture hands one recording inspection to
 * both preprocessing and the stage, so files and window names from either end up in the same
 * place. A test fills the preprocessed images with Uniform or with preprocess.Run before it calls
 * stage.Run; the first test leaves them out on purpose.
 */
#include "pipeline/line_evidence_stage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <string>

#include "pipeline/preprocess_stage.h"
#include "testing/temp_folder_inspection.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Bitmaps go to a fresh temporary folder; window names are kept.
class RecordingInspection : public testing::TempFolderInspection {
 public:
  // Names only accumulate: showing a window twice leaves one entry, and nothing clears the set
  // between runs.
  void Show(const std::string& window, const cv::Mat&) override { windows.insert(window); }
  std::set<std::string> windows;
};

cv::Mat FirstDemoScene() {
  return cv::imread(testing::ScenePicture(testing::kDemoScenes, 0).string(), cv::IMREAD_COLOR);
}

class LineEvidenceStageTest : public ::testing::Test {
 protected:
  // A smoothed picture of one value, as if preprocessed.
  void Uniform(int width, int height, int value) {
    preprocess.smoothedImage.Create(width, height, CV_8U, 1);
    preprocess.smoothedImage.image().setTo(value);
    // With inspection on, the stage copies the colour picture to draw segments on, so it gets the
    // same size as the smoothed one.
    preprocess.colorImage.Create(width, height, CV_8U, 3);
    preprocess.colorImage.image().setTo(cv::Scalar::all(value));
  }

  // Declared first, and so destroyed last, because both stages below keep a pointer to it.
  RecordingInspection inspection;
  PreprocessStage preprocess{&inspection};
  LineEvidenceStage stage{&inspection};
};

TEST_F(LineEvidenceStageTest, WithoutASmoothedPictureNothingHappens) {
  EXPECT_EQ(stage.Run(preprocess), 0);
  EXPECT_FALSE(stage.edgeImage.HasImage());
  EXPECT_FALSE(stage.densityImage.HasImage());
  EXPECT_EQ(stage.cannyHighThreshold, 0);
  EXPECT_TRUE(inspection.WroteNothing());
}

TEST_F(LineEvidenceStageTest, ThresholdsFollowTheMeanAndAUniformPictureHasNoEvidence) {
  Uniform(64, 48, 100);
  ASSERT_EQ(stage.Run(preprocess), 1);
  EXPECT_EQ(stage.cannyHighThreshold, 166.0);
  // The mean 100 gives 100 * 1.66 = 166, and 166 * 0.4f gives about 66.400001. A double 0.4 would
  // give 66.4, off by about 1e-6 and far outside the tolerance.
  EXPECT_NEAR(stage.cannyLowThreshold, 66.4000009894371, 1e-12) << "0.4 in single precision";
  for (ImageHolder* image : {&stage.edgeImage, &stage.orientationImage, &stage.consistentEdgeImage,
                             &stage.longLineImage, &stage.densityImage}) {
    ASSERT_EQ(image->width(), 64);
    ASSERT_EQ(image->height(), 48);
  }
  EXPECT_EQ(cv::countNonZero(stage.edgeImage.image()), 0);
  EXPECT_EQ(cv::countNonZero(stage.consistentEdgeImage.image()), 0);
  EXPECT_EQ(cv::countNonZero(stage.longLineImage.image()), 0);
  EXPECT_EQ(cv::countNonZero(stage.densityImage.image()), 0);
  const cv::Mat hough = inspection.Read("Hough.bmp");
  ASSERT_FALSE(hough.empty());
  EXPECT_EQ(cv::countNonZero(hough != 255), 0) << "no segment: all white";
}

TEST_F(LineEvidenceStageTest, DebugSwitchGatesWindowsAndTheEdgeBitmaps) {
  const cv::Mat picture = FirstDemoScene();
  ASSERT_FALSE(picture.empty());
  preprocess.Run(picture);

  // The run without debug has to come first, since window names left by a debug run would still be
  // in the set.
  inspection.SetDebug(false);
  stage.Run(preprocess);
  for (const char* name : {"Hough.bmp", "phase.bmp", "line seg.bmp"}) {
    EXPECT_TRUE(inspection.Has(name)) << name;
  }
  for (const char* name : {"canny.bmp", "ori filter.bmp", "Line Dense Inverse.bmp"}) {
    EXPECT_FALSE(inspection.Has(name)) << name;
  }
  EXPECT_TRUE(inspection.windows.empty());

  inspection.SetDebug(true);
  stage.Run(preprocess);
  // ShowEdgeMaps opens the first two windows and ShowDensity the other two. The names must match
  // the strings passed to Show letter for letter.
  EXPECT_EQ(inspection.windows, (std::set<std::string>{"canny", "OCPF", "Bottom-up extened lines",
                                                       "Long length OCPF"}));
  const cv::Mat canny = inspection.Read("canny.bmp");
  const cv::Mat oriFilter = inspection.Read("ori filter.bmp");
  ASSERT_FALSE(canny.empty());
  ASSERT_FALSE(oriFilter.empty());
  EXPECT_EQ(cv::countNonZero(canny != 255 - stage.edgeImage.image()), 0) << "black edges on white";
  EXPECT_EQ(cv::countNonZero(oriFilter != 255 - stage.consistentEdgeImage.image()), 0);
}

TEST_F(LineEvidenceStageTest, EvidenceOfARealPictureNarrowsStepByStep) {
  inspection.SetDebug(false);
  const cv::Mat picture = FirstDemoScene();
  ASSERT_FALSE(picture.empty());
  preprocess.Run(picture);
  ASSERT_EQ(stage.Run(preprocess), 1);
  const cv::Mat& edges = stage.edgeImage.image();
  const cv::Mat& consistent = stage.consistentEdgeImage.image();
  EXPECT_GT(cv::countNonZero(edges), cv::countNonZero(consistent));
  EXPECT_EQ(cv::countNonZero(consistent & ~edges), 0) << "the filter only clears";
  // Equal counts inside and overall mean that no surviving edge lies within 10 pixels of the
  // border.
  const cv::Rect inner(10, 10, edges.cols - 20, edges.rows - 20);
  EXPECT_EQ(cv::countNonZero(consistent), cv::countNonZero(consistent(inner))) << "10-pixel frame";
  // Long-line pixels are consistent edge pixels moved one right and one down.
  const cv::Mat& longLines = stage.longLineImage.image();
  ASSERT_GT(cv::countNonZero(longLines), 0);
  // Component points are positions in the fill mask, which has a one-pixel border, so an edge at
  // (12, 20) is drawn at (13, 21). Cutting the first row and column here, and the last ones from
  // the source, lines the two up again.
  const cv::Mat shifted = longLines(cv::Rect(1, 1, edges.cols - 1, edges.rows - 1));
  const cv::Mat source = consistent(cv::Rect(0, 0, edges.cols - 1, edges.rows - 1));
  EXPECT_EQ(cv::countNonZero(shifted & ~source), 0);
  EXPECT_FALSE(stage.lines.empty());
  double largest = 0;
  cv::minMaxLoc(stage.densityImage.image(), nullptr, &largest);
  // A line adds 1 to a pixel at most once, so a value of 2 needs two different lines through the
  // same pixel.
  EXPECT_GE(largest, 2.0) << "lines converge somewhere";
}

TEST_F(LineEvidenceStageTest, ImagesAreReusedForOneSizeAndRemadeForAnother) {
  inspection.SetDebug(false);
  Uniform(64, 48, 90);
  stage.Run(preprocess);
  const uchar* edgeBuffer = stage.edgeImage.image().data;
  const uchar* densityBuffer = stage.densityImage.image().data;
  Uniform(64, 48, 120);
  stage.Run(preprocess);
  // The same size keeps the same memory. ExtendLines zeroes the density map before adding lines,
  // so no counts carry over from the previous picture.
  EXPECT_EQ(stage.edgeImage.image().data, edgeBuffer);
  EXPECT_EQ(stage.densityImage.image().data, densityBuffer);
  Uniform(80, 30, 120);
  stage.Run(preprocess);
  EXPECT_EQ(stage.orientationImage.width(), 80);
  EXPECT_EQ(stage.longLineImage.height(), 30);
}

}  // namespace
}  // namespace trellon
