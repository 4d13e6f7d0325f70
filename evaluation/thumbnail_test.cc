/*
 * Checks the thumbnail helpers from the bottom up: the base64 text, the size arithmetic, the
 * pixels where marks are drawn, and the finished data URIs. The drawing test uses a plain gray
 * picture, so a green or white pixel can only come from a mark.
 */
#include "evaluation/thumbnail.h"

#include <gtest/gtest.h>

#include <climits>
#include <opencv2/imgcodecs.hpp>

namespace trellon {
namespace {

using namespace std::string_literals;

// RFC 4648's vectors, and bytes above 127 and zero.
TEST(ThumbnailTest, Base64MatchesTheStandardsVectors) {
  // The s suffix keeps the zero byte, where a plain C string would end. The bits of ff fe 00 split
  // into 63, 63, 56 and 0, giving "//4A".
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"foobar", "Zm9vYmFy"},
                                                       {"\xff\xfe\x00"s, "//4A"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64(bytes), text);
}

TEST(ThumbnailTest, SizeKeepsTheAspectAndNeverEnlarges) {
  // For 481 x 361 the scale is 240/481, so the height 180.1 rounds to 180. For 1000 x 1 the height
  // 0.24 rounds to 0 and is raised to 1.
  const struct {
    int width, height, maxWidth;
    cv::Size expected;
  } cases[] = {{640, 480, 240, {240, 180}}, {320, 240, 240, {240, 180}},
               {100, 50, 240, {100, 50}},   {1000, 1, 240, {240, 1}},
               {1, 1000, 240, {1, 1000}},   {481, 361, 240, {240, 180}}};
  for (const auto& c : cases) {
    EXPECT_EQ(ThumbnailSize(c.width, c.height, c.maxWidth), c.expected)
        << c.width << "x" << c.height << " at most " << c.maxWidth;
  }
}

// Channels are in blue, green, red order; the background's 90 passes neither this test nor
// IsWhite.
bool IsGreen(const cv::Vec3b& p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; }
bool IsWhite(const cv::Vec3b& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

int CountPixels(const cv::Mat& image, bool (*test)(const cv::Vec3b&)) {
  int count = 0;
  image.forEach<cv::Vec3b>([&](const cv::Vec3b& p, const int*) { count += test(p) ? 1 : 0; });
  return count;
}

// The marks land at the thumbnail's scale of the picture's point, gray pictures come out colour,
// and a point far outside draws nothing and does not overflow.
TEST(ThumbnailTest, DrawsTheMarksWhereTheyBelongAtTheThumbnailsScale) {
  const cv::Mat gray(480, 640, CV_8UC1, cv::Scalar(90));
  ThumbnailMarks marks;
  // At scale 240/640 = 0.375 this lands on (119.7, 89.7), rounded to (120, 90). The at() calls
  // below take the row first, hence (90, 120).
  marks.estimate = VanishingPoint{320, 240};
  marks.groundTruth = VanishingPoint{100, 400};
  const cv::Mat thumbnail = MakeThumbnail(gray, 240, marks);
  ASSERT_EQ(thumbnail.type(), CV_8UC3);
  ASSERT_EQ(thumbnail.size(), cv::Size(240, 180));
  EXPECT_TRUE(IsGreen(thumbnail.at<cv::Vec3b>(90, 120)));
  EXPECT_TRUE(IsGreen(thumbnail.at<cv::Vec3b>(90, 122)));
  EXPECT_TRUE(IsWhite(thumbnail.at<cv::Vec3b>(150, 37)));  // (100.5 * 0.375 - 0.5, 400.5 * ...)
  // Five pixels right of the centre, and below five above it, are still on the arms, which reach 7
  // pixels.
  EXPECT_TRUE(IsWhite(thumbnail.at<cv::Vec3b>(150, 42)));
  EXPECT_TRUE(IsWhite(thumbnail.at<cv::Vec3b>(145, 37)));
  EXPECT_EQ(thumbnail.at<cv::Vec3b>(10, 10), cv::Vec3b(90, 90, 90));

  // An estimate on the ground truth: the cross's white lines over the disc, green around them.
  marks.groundTruth = marks.estimate;
  const cv::Mat both = MakeThumbnail(gray, 240, marks);
  EXPECT_TRUE(IsWhite(both.at<cv::Vec3b>(90, 120)));
  // Four pixels along the arm is still inside the disc's radius of 5, so white here shows that the
  // cross is drawn last.
  EXPECT_TRUE(IsWhite(both.at<cv::Vec3b>(90, 124)));
  // Three pixels off both ways is 4.2 from the centre: inside the disc but clear of both arms.
  EXPECT_TRUE(IsGreen(both.at<cv::Vec3b>(87, 117)));
  EXPECT_TRUE(IsGreen(both.at<cv::Vec3b>(93, 123)));

  const cv::Mat none = MakeThumbnail(gray, 240, ThumbnailMarks{});
  EXPECT_EQ(CountPixels(none, IsGreen) + CountPixels(none, IsWhite), 0);
  ThumbnailMarks far;
  // Clamping puts this point at (254, -14), 14 pixels outside the 240 x 180 thumbnail and beyond
  // the reach of the rimmed disc.
  far.estimate = VanishingPoint{INT_MAX, INT_MIN};
  far.groundTruth = VanishingPoint{INT_MIN, INT_MAX};
  const cv::Mat outside = MakeThumbnail(gray, 240, far);
  EXPECT_EQ(CountPixels(outside, IsGreen) + CountPixels(outside, IsWhite), 0);
}

// The browser decodes them (see the page's browser test); here: the format's own signature.
TEST(ThumbnailTest, DataUrisStartWithTheirFormatsSignature) {
  const cv::Mat picture(30, 40, CV_8UC3, cv::Scalar(10, 200, 30));
  const std::string jpeg = JpegDataUri(picture);
  const std::string png = PngDataUri(picture);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(jpeg.rfind("data:image/jpeg;base64,/9j/", 0), 0u) << jpeg.substr(0, 40);
  ASSERT_EQ(png.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u) << png.substr(0, 40);
  EXPECT_EQ(JpegDataUri(cv::Mat()), "");
}

}  // namespace
}  // namespace trellon
