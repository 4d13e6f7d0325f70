/*
 * Draws one scene on a plain grey picture with an all-zero map and finds the marks by the colour
 * of their pixels.
 */
#include "estimation/fused_votes_image.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

// The colour most present within a few pixels of a ring of radius 5 around `centre`.
bool RingHas(const cv::Mat& image, cv::Point centre, const cv::Vec3b& colour) {
  for (int y = -7; y <= 7; ++y) {
    for (int x = -7; x <= 7; ++x) {
      const int squared = x * x + y * y;
      // Keeps distances 4 to 6 from the centre, which leaves out a cross's middle. The centre must
      // lie at least 6 pixels inside the image, as the reads go that far.
      if (squared < 16 || squared > 36) continue;
      if (image.at<cv::Vec3b>(centre + cv::Point(x, y)) == colour) return true;
    }
  }
  return false;
}

TEST(FusedVotesImageTest, ShowsBothPointsAndMarksTheKeptOne) {
  const cv::Mat picture(240, 320, CV_8UC3, cv::Scalar(100, 100, 100));
  const cv::Mat map(kTextureGridRows, kTextureGridColumns, CV_32F, cv::Scalar(0));
  TextureEstimate texture;
  texture.found = true;
  texture.point = cv::Point2f(60, 60);
  FusedEstimate fused;
  fused.found = true;
  fused.source = FusedSource::kEdges;
  fused.point = cv::Point2f(250, 70);
  // Runs from (200, 230) to (240, 110), so its midpoint is (220, 170), read below as row 170,
  // column 220.
  fused.crossingLines = {{200, 230, 240, 110}};
  const cv::Vec3b green(0, 255, 0), red(0, 0, 255), yellow(0, 255, 255);

  const cv::Mat image = DrawFusedVotes(picture, map, texture, true, fused.point, fused);
  ASSERT_EQ(image.size(), picture.size());
  EXPECT_TRUE(RingHas(image, {60, 60}, green)) << "the texture point";
  EXPECT_TRUE(RingHas(image, {250, 70}, red)) << "the edge point";
  EXPECT_EQ(image.at<cv::Vec3b>(170, 220), yellow) << "a line of the crossing";
  // Each channel need only pass 200, since an antialiased mark may be blended with what lies under
  // it.
  const auto whiteish = [](const cv::Vec3b& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
  EXPECT_TRUE(whiteish(image.at<cv::Vec3b>(70, 250))) << "the kept point";
  EXPECT_FALSE(whiteish(image.at<cv::Vec3b>(60, 60)));

  // Without an edge point: no red ring; an empty picture: no image.
  const cv::Mat alone = DrawFusedVotes(picture, map, texture, false, cv::Point2f(250, 70), {});
  // The default estimate has found false, and the edge point passed is ignored because edgesFound
  // is false.
  EXPECT_FALSE(RingHas(alone, {250, 70}, red));
  EXPECT_TRUE(DrawFusedVotes(cv::Mat(), map, texture, true, fused.point, fused).empty());
}

}  // namespace
}  // namespace trellon
