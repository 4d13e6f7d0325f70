/*
 * Checks how ImageHolder keeps, replaces and drops its cv::Mat. Buffer addresses show whether
 * memory was reused, and known pixel values show whether the content survived. Each test builds
 * its own holder, so none depends on another. The load test writes its own files into the
 * temporary folder.
 */
#include "pipeline/image_holder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>

namespace trellon {
namespace {

// The process id in the name keeps test processes that run at the same time from sharing a file.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("trellon_holder_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

TEST(ImageHolderTest, CreateReusesAMatchingImageAndRemakesAnotherFormat) {
  ImageHolder holder;
  EXPECT_FALSE(holder.HasImage());
  ASSERT_EQ(holder.Create(8, 6, CV_8U, 1), 1);
  holder.image().setTo(9);
  const uchar* buffer = holder.image().data;
  ASSERT_EQ(holder.Create(8, 6, CV_8U, 1), 1);
  EXPECT_EQ(holder.image().data, buffer);
  // at() takes row, then column, so (5, 7) is the last pixel of an image 8 wide and 6 high.
  EXPECT_EQ(holder.image().at<uchar>(5, 7), 9) << "pixels kept";

  struct Format {
    int width, height, depth, channels;
  };
  // Each case starts from the one before: first only the channels change, then only the depth,
  // then width and height swap while the byte count stays the same.
  for (const Format f :
       {Format{8, 6, CV_8U, 3}, Format{8, 6, CV_32F, 3}, Format{6, 8, CV_32F, 3}}) {
    holder.Create(f.width, f.height, f.depth, f.channels);
    EXPECT_EQ(holder.width(), f.width);
    EXPECT_EQ(holder.height(), f.height);
    EXPECT_EQ(holder.image().type(), CV_MAKETYPE(f.depth, f.channels));
  }
}

TEST(ImageHolderTest, AbsentSourcesLeaveTheHolderAsItWas) {
  ImageHolder holder;
  holder.Create(4, 3, CV_8U, 1);
  holder.image().setTo(5);
  const cv::Mat empty;
  EXPECT_EQ(holder.CopyFrom(empty), 0);
  EXPECT_EQ(holder.CreateLike(empty), 0);
  EXPECT_EQ(holder.Load(""), 0);
  ASSERT_TRUE(holder.HasImage());
  EXPECT_EQ(holder.image().at<uchar>(2, 3), 5);
}

TEST(ImageHolderTest, CopyFromAlwaysGivesAFreshCopy) {
  // cv::Mat takes rows first: 3 rows by 4 columns matches Create(4, 3) below.
  cv::Mat source(3, 4, CV_8UC3, cv::Scalar(1, 2, 3));
  ImageHolder holder;
  holder.Create(4, 3, CV_8U, 3);
  const uchar* old = holder.image().data;
  ASSERT_EQ(holder.CopyFrom(source), 1);
  EXPECT_NE(holder.image().data, source.data);
  // The old buffer already had the source's size and type, so a plain copyTo would have reused it.
  EXPECT_NE(holder.image().data, old);
  EXPECT_EQ(cv::norm(holder.image(), source, cv::NORM_INF), 0);
  ASSERT_EQ(holder.CreateLike(source), 1);
  EXPECT_EQ(holder.image().type(), CV_8UC3);
  EXPECT_EQ(holder.width(), 4);
}

TEST(ImageHolderTest, LoadGivesColourAndAFailedLoadLeavesNoImage) {
  const std::string gray = TempPath("gray.bmp");
  cv::Mat picture(5, 7, CV_8UC1);
  cv::randu(picture, 0, 255);
  // BMP stores pixels without loss, which lets the comparisons below demand a difference of
  // exactly 0.
  ASSERT_TRUE(cv::imwrite(gray, picture));
  ImageHolder holder;
  ASSERT_EQ(holder.Load(gray), 1);
  std::filesystem::remove(gray);
  ASSERT_EQ(holder.image().type(), CV_8UC3);
  cv::Mat channels[3];
  cv::split(holder.image(), channels);
  EXPECT_EQ(cv::norm(channels[0], picture, cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(channels[1], picture, cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(channels[2], picture, cv::NORM_INF), 0);

  // A named pipe without a writer is not read (an open would wait for one).
  const std::string pipe = TempPath("pipe.bmp");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_EQ(holder.Load(pipe), 0);
  std::filesystem::remove(pipe);
  EXPECT_FALSE(holder.HasImage()) << "the picture loaded before is gone";

  EXPECT_EQ(holder.Load(TempPath("missing.bmp")), 0);
  EXPECT_FALSE(holder.HasImage());
  EXPECT_EQ(holder.width(), 0);
  EXPECT_EQ(holder.height(), 0);
}

TEST(ImageHolderTest, ReleaseEmptiesTheHolder) {
  ImageHolder holder;
  holder.Release();  // nothing to release
  holder.Create(3, 3, CV_32F, 1);
  holder.Release();
  EXPECT_FALSE(holder.HasImage());
  EXPECT_EQ(holder.width(), 0);
  EXPECT_EQ(holder.height(), 0);
}

}  // namespace
}  // namespace trellon
