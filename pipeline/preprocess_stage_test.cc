/*
 * Feeds PreprocessStage small synthetic pictures and checks refusal of empty input, uniform
 * results, border handling and buffer reuse. Every test declares its inspection before its stage,
 * because the stage keeps a pointer it does not own and must be destroyed first.
 */
#include "pipeline/preprocess_stage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "testing/temp_folder_inspection.h"

namespace trellon {
namespace {

using testing::TempFolderInspection;

TEST(PreprocessStageTest, EmptyPictureChangesNothingAndWritesNothing) {
  TempFolderInspection inspection;
  PreprocessStage stage(&inspection);
  EXPECT_EQ(stage.Run(cv::Mat()), 0);
  // This one has the right type and 5 columns but no rows, so only the emptiness check can refuse
  // it.
  EXPECT_EQ(stage.Run(cv::Mat(0, 5, CV_8UC3)), 0);
  EXPECT_FALSE(stage.smoothedImage.HasImage());
  EXPECT_FALSE(std::filesystem::exists(inspection.Path("original.bmp")));
}

TEST(PreprocessStageTest, OnePixelAndUniformPicturesStayUniform) {
  TempFolderInspection inspection;
  PreprocessStage stage(&inspection);
  // On a single pixel the 5x5 kernel reaches outside the picture on all sides, so the result rests
  // on replicated border values.
  ASSERT_EQ(stage.Run(cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 20, 30))), 1);
  EXPECT_EQ(stage.smoothedImage.width(), 1);

  ASSERT_EQ(stage.Run(cv::Mat(12, 16, CV_8UC3, cv::Scalar(200, 100, 50))), 1);
  // 0.114 * 200 + 0.587 * 100 + 0.299 * 50 = 96.35
  EXPECT_EQ(cv::countNonZero(stage.grayImage.image() != 96), 0);
  // Only uniformity is checked here, not which gray level equalisation settles on.
  for (ImageHolder* image : {&stage.equalizedImage, &stage.smoothedImage}) {
    double low = 0, high = 0;
    cv::minMaxLoc(image->image(), &low, &high);
    EXPECT_EQ(low, high);
  }
}

TEST(PreprocessStageTest, SmoothingReplicatesTheBorder) {
  // A bright left column: next to it a replicated border and OpenCV 4's default reflect-101
  // border give different sums.
  TempFolderInspection inspection;
  PreprocessStage stage(&inspection);
  cv::Mat picture(10, 10, CV_8UC3, cv::Scalar::all(0));
  // At column 0 the weights 1 4 6 4 1 see 255 three times when replicated, 11/16 * 255 = about
  // 175, but only once when reflected, 6/16 * 255 = about 96.
  picture.col(0).setTo(cv::Scalar::all(255));
  ASSERT_EQ(stage.Run(picture), 1);
  cv::Mat expected;
  // Starting from the stage's own equalised picture confines the comparison to the smoothing step.
  cv::GaussianBlur(stage.equalizedImage.image(), expected, cv::Size(5, 5), 0, 0,
                   cv::BORDER_REPLICATE);
  EXPECT_EQ(cv::countNonZero(expected != stage.smoothedImage.image()), 0);
  cv::Mat reflected;
  cv::GaussianBlur(stage.equalizedImage.image(), reflected, cv::Size(5, 5), 0, 0,
                   cv::BORDER_REFLECT_101);
  // Proves that this picture can tell the two borders apart; without it the check above could pass
  // for either.
  EXPECT_GT(cv::countNonZero(reflected != stage.smoothedImage.image()), 0);
}

TEST(PreprocessStageTest, ReusesBuffersForOneSizeAndSavesTheOriginal) {
  TempFolderInspection inspection;
  PreprocessStage stage(&inspection);
  cv::Mat first(6, 8, CV_8UC3);
  cv::randu(first, 0, 255);
  stage.Run(first);
  const uchar* buffers[] = {stage.colorImage.image().data, stage.grayImage.image().data,
                            stage.equalizedImage.image().data, stage.smoothedImage.image().data};
  cv::Mat second(6, 8, CV_8UC3, cv::Scalar(1, 2, 3));
  stage.Run(second);
  EXPECT_EQ(stage.colorImage.image().data, buffers[0]);
  EXPECT_EQ(stage.grayImage.image().data, buffers[1]);
  EXPECT_EQ(stage.equalizedImage.image().data, buffers[2]);
  EXPECT_EQ(stage.smoothedImage.image().data, buffers[3]);
  EXPECT_EQ(cv::norm(stage.colorImage.image(), second, cv::NORM_INF), 0);
  const cv::Mat saved = cv::imread(inspection.Path("original.bmp"), cv::IMREAD_COLOR);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(cv::norm(saved, second, cv::NORM_INF), 0);

  // cv::Mat takes rows first, so this is 11 wide and 9 high, and the buffers must follow the new
  // size.
  stage.Run(cv::Mat(9, 11, CV_8UC3, cv::Scalar::all(7)));
  EXPECT_EQ(stage.smoothedImage.width(), 11);
  EXPECT_EQ(stage.grayImage.height(), 9);
}

}  // namespace
}  // namespace trellon
