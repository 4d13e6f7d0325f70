/*
 * Checks the cumulative curve as numbers, as a drawing and as a file. Drawings are compared with
 * each other pixel by pixel instead of with a stored picture, so a change of layout alone does not
 * break those comparisons.
 */
#include "evaluation/accuracy_curve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "testing/temp_folder.h"

namespace trellon {
namespace {

TEST(AccuracyCurveTest, CountsDistancesAtMostEachWholePixel) {
  // 5.0 counts at d = 5 (at most d), 5.01 only from 6; 100.5 and beyond never.
  const std::vector<float> distances = {0.0f, 5.0f, 5.01f, 99.99f, 100.5f, 400.0f, 3.0f, 5.0f};
  const std::vector<double> fraction = AccuracyCurve(distances);
  ASSERT_EQ(fraction.size(), static_cast<size_t>(kAccuracyCurveMaxDistance + 1));
  // Sorted, the list is 0, 3, 5, 5, 5.01, 99.99, 100.5, 400: five entries lie within 99, and 99.99
  // makes it six at 100. Eighths are exact in a double.
  const struct {
    int d;
    int within;
  } kCases[] = {{0, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 5}, {99, 5}, {100, 6}};
  for (const auto& c : kCases) {
    EXPECT_DOUBLE_EQ(fraction[c.d], c.within / 8.0) << "d = " << c.d;
  }
}

TEST(AccuracyCurveTest, IsAllZeroWithoutDistances) {
  for (double f : AccuracyCurve({})) EXPECT_EQ(f, 0.0);
}

TEST(AccuracyCurveTest, DrawingDependsOnTheDistancesOnly) {
  const std::vector<float> distances = {1.0f, 2.5f, 30.0f};
  const cv::Mat a = DrawAccuracyCurve(distances);
  ASSERT_EQ(a.type(), CV_8UC3);
  ASSERT_EQ(a.size(), cv::Size(kAccuracyPlotWidth, kAccuracyPlotHeight));
  EXPECT_EQ(cv::norm(a, DrawAccuracyCurve(distances), cv::NORM_INF), 0.0);
  // One distance moves from 30 to 60 while the count stays at three, so the difference must come
  // from the values.
  EXPECT_GT(cv::norm(a, DrawAccuracyCurve({1.0f, 2.5f, 60.0f}), cv::NORM_INF), 0.0);
  EXPECT_GT(cv::norm(a, DrawAccuracyCurve({}), cv::NORM_INF), 0.0);
}

// The titles stay inside the picture: its outermost columns stay white, also for the normalised
// curve of a few thousand pictures with a large mean, the longest title there is.
TEST(AccuracyCurveTest, TitlesStayInsideThePicture) {
  const std::vector<float> errors(12345, 0.12345f);
  for (const cv::Mat& image : {DrawAccuracyCurve(std::vector<float>(12345, 123.45f)),
                               DrawNormalisedAccuracyCurve(errors)}) {
    // The title's baseline is at y = 28, inside this band of 40 rows.
    const cv::Rect titleBand(0, 0, image.cols, 40);
    for (const int x : {0, 1, 2, image.cols - 3, image.cols - 2, image.cols - 1}) {
      const cv::Mat column = image(titleBand).col(x);
      // countNonZero takes a single channel only, so reshape lays the three colour channels out as
      // three columns.
      EXPECT_EQ(cv::countNonZero(column.reshape(1) != 255), 0) << "column " << x;
    }
  }
}

TEST(AccuracyCurveTest, WritesAPngAndFailsOnAFolderThatIsNotThere) {
  const testing::TempFolder folder;
  const std::string pattern = folder.path().string();
  const std::string path = pattern + "/" + kAccuracyCurveName;
  ASSERT_TRUE(WriteAccuracyCurve(path, {4.0f, 8.0f}));
  const cv::Mat read = cv::imread(path, cv::IMREAD_COLOR);
  // PNG is lossless, so the picture read back must match exactly.
  EXPECT_EQ(cv::norm(read, DrawAccuracyCurve({4.0f, 8.0f}), cv::NORM_INF), 0.0);
  EXPECT_FALSE(WriteAccuracyCurve(pattern + "/missing/curve.png", {4.0f}));
}

}  // namespace
}  // namespace trellon
