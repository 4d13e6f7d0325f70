/*
 * Checks segment detection and drawing on small synthetic pictures: a uniform one, a bright
 * rectangle on a dark ground, and segments written out by hand. Some tests go through
 * DetectAndDrawSegments and read the bitmaps back from a temporary folder, one calls
 * DetectSegments and counts pixels in memory, and the rest call SegmentColour and DrawSegment
 * directly to pin down the exact bounds. Tests that use a folder declare it before the inspection
 * that writes there, so it is removed only after the inspection is destroyed.
 */
#include "pipeline/segment_extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "lsd/detector.h"

namespace trellon {
namespace {

// The implementation's colours sit in an unnamed namespace, so the expected values are spelled out
// here again, in BGR order.
const cv::Scalar kYellow(0, 255, 255);
const cv::Scalar kRed(0, 0, 255);
const cv::Scalar kGreen(0, 255, 0);

// A fresh folder under the system's temporary directory, removed afterwards.
class TemporaryFolder {
 public:
  // Must run inside a test, because current_test_info() is null elsewhere. The test's name keeps
  // the folders of different tests apart, and remove_all clears what an earlier run with the same
  // seed left behind.
  TemporaryFolder() {
    path_ =
        std::filesystem::temp_directory_path() /
        ("trellon-segments-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path_);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  std::string path() const { return path_.string(); }
  // A file that cannot be read gives an empty matrix, which SameImage then rejects by its size.
  cv::Mat Read(const std::string& name, int flags) const {
    return cv::imread((path_ / name).string(), flags);
  }

 private:
  std::filesystem::path path_;
};

bool SameImage(const cv::Mat& a, const cv::Mat& b) {
  // Size and type are compared first because cv::norm throws on matrices that do not match; the
  // short circuit keeps it from being reached.
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(SegmentExtraction, PictureWithoutSegmentsLeavesEverythingBlank) {
  TemporaryFolder folder;
  FolderInspection inspection(folder.path());
  cv::Mat gray(48, 64, CV_8UC1, cv::Scalar(120));
  cv::Mat colour(48, 64, CV_8UC3);
  // Random content makes the comparison with `before` sensitive to changes anywhere in the
  // picture, which a picture in one of the segment colours would partly hide.
  cv::randu(colour, 0, 256);
  const cv::Mat before = colour.clone();

  EXPECT_EQ(DetectAndDrawSegments(gray, &colour, &inspection), 1);
  inspection.Flush();
  EXPECT_TRUE(SameImage(colour, before));
  EXPECT_TRUE(SameImage(folder.Read("LSD.bmp", cv::IMREAD_UNCHANGED), before));
  for (const char* name : {"LSD black.bmp", "Filtered LSD black.bmp"}) {
    // IMREAD_UNCHANGED keeps the file's own channel count, so the type check below really tests
    // that a one-channel map was saved; a colour read would give three channels.
    cv::Mat map = folder.Read(name, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(map.type(), CV_8UC1) << name;
    EXPECT_EQ(map.size(), gray.size()) << name;
    EXPECT_EQ(cv::countNonZero(map != 255), 0) << name << " must be all white";
  }
}

TEST(SegmentExtraction, ColoursTheSidesOfARectangleEvenWithoutInspection) {
  cv::Mat gray(120, 160, CV_8UC1, cv::Scalar(30));
  // Fills columns 40 to 119 and rows 30 to 89. The sides are about 80 and 60 pixels long, well
  // over the 35 needed for colour.
  cv::rectangle(gray, cv::Rect(40, 30, 80, 60), cv::Scalar(220), cv::FILLED);
  cv::Mat colour(gray.size(), CV_8UC3, cv::Scalar(0, 0, 0));
  Inspection nothing_saved;  // disabled: only the colour picture shows the segments
  EXPECT_EQ(DetectAndDrawSegments(gray, &colour, &nothing_saved), 1);
  // Takes x before y, the reverse of cv::Mat::at. The fourth component of the Scalar becomes 0, as
  // in the colour constants, so the two compare equal.
  auto at = [&colour](int x, int y) { return cv::Scalar(colour.at<cv::Vec3b>(y, x)); };
  EXPECT_EQ(at(80, 29), kYellow) << "top side";
  EXPECT_EQ(at(80, 89), kYellow) << "bottom side";
  EXPECT_EQ(at(39, 60), kRed) << "left side";
  EXPECT_EQ(at(119, 60), kRed) << "right side";
  EXPECT_EQ(at(80, 60), cv::Scalar(0, 0, 0)) << "inside stays untouched";
}

// The detector's settings reach the detector: a gradient quantisation error as large as the
// rectangle's contrast leaves no pixel strong enough to start a segment.
TEST(SegmentExtraction, DetectorSettingsReachTheDetector) {
  cv::Mat gray(120, 160, CV_8UC1, cv::Scalar(30));
  cv::rectangle(gray, cv::Rect(40, 30, 80, 60), cv::Scalar(220), cv::FILLED);
  const auto blackPixels = [&](const EdgeOptions& options) {
    cv::Mat colour(gray.size(), CV_8UC3, cv::Scalar(0, 0, 0));
    SegmentBitmaps bitmaps;
    DetectSegments(gray, &colour, &bitmaps, options);
    return cv::countNonZero(bitmaps.fullMap != 255);
  };
  // The rectangle's outline is about 2 * (80 + 60) = 280 pixels, so 250 leaves some room for gaps
  // at the corners.
  EXPECT_GT(blackPixels(EdgeOptions()), 250);
  EdgeOptions coarse;
  // The contrast is 220 - 30 = 190 gray levels, which 255 exceeds.
  coarse.detectorQuant = 255;
  EXPECT_EQ(blackPixels(coarse), 0);
}

TEST(SegmentExtraction, InspectionMapsShowTheSegmentsInBlack) {
  TemporaryFolder folder;
  FolderInspection inspection(folder.path());
  cv::Mat gray(120, 160, CV_8UC1, cv::Scalar(30));
  cv::rectangle(gray, cv::Rect(40, 30, 80, 60), cv::Scalar(220), cv::FILLED);
  cv::Mat colour(gray.size(), CV_8UC3, cv::Scalar(0, 0, 0));
  DetectAndDrawSegments(gray, &colour, &inspection);
  inspection.Flush();
  EXPECT_TRUE(SameImage(folder.Read("LSD.bmp", cv::IMREAD_UNCHANGED), colour));
  for (const char* name : {"LSD black.bmp", "Filtered LSD black.bmp"}) {
    cv::Mat map = folder.Read(name, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(map.type(), CV_8UC1) << name;
    // The top edge lies between rows 29 and 30, at y about 29.5.
    EXPECT_EQ(std::min(map.at<uchar>(29, 80), map.at<uchar>(30, 80)), 0)
        << name << ": top side drawn black";
    EXPECT_EQ(map.at<uchar>(60, 80), 255) << name << ": inside stays white";
    // Catches in-between grays, which would mean that the inversion from 0 and 255 to white and
    // black was not exact.
    EXPECT_EQ(cv::countNonZero((map != 0) & (map != 255)), 0) << name << " is black and white";
  }
}

TEST(SegmentColour, ClassBoundsAreInclusive) {
  struct Case {
    float degrees;
    cv::Scalar colour;
  };
  // 25, 80, 110 and 165 are exact in float, so these cases hit the comparisons at equality; the
  // neighbours 0.1 away must fall into green.
  const Case cases[] = {{0.0f, kYellow},  {25.0f, kYellow},  {25.1f, kGreen},  {79.9f, kGreen},
                        {80.0f, kRed},    {95.0f, kRed},     {110.0f, kRed},   {110.1f, kGreen},
                        {164.9f, kGreen}, {165.0f, kYellow}, {179.9f, kYellow}};
  for (const Case& c : cases) EXPECT_EQ(SegmentColour(c.degrees), c.colour) << c.degrees;
}

TEST(DrawSegment, LengthDecidesWhichImagesShowIt) {
  struct Case {
    double x1, y1, x2, y2;
    bool filtered, coloured;
    cv::Scalar colour;
  };
  const Case cases[] = {
      {10, 10, 29, 10, false, false, {}},          // 19 pixels: full map only
      {10, 10, 30, 10, true, false, {}},           // exactly 20: filtered, not coloured
      {10, 10, 44, 10, true, false, {}},           // 34
      {10, 10, 45, 10, true, true, kYellow},       // exactly 35: coloured
      {50, 10, 10, 10, true, true, kYellow},       // leftward: 180.00005 folds to about 0
      {20, 5, 20, 55, true, true, kRed},           // downward: 90
      {10, 10, 40, 40, true, true, kGreen},        // 45 degrees, about 42 long
      {12.4, 12.4, 12.4, 12.4, false, false, {}},  // one point: length 0
  };
  for (const Case& c : cases) {
    cv::Mat colour(64, 64, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat full = cv::Mat::zeros(64, 64, CV_64F);
    cv::Mat filtered = cv::Mat::zeros(64, 64, CV_8U);
    // The last three values only complete the record; DrawSegment reads just the end points.
    DrawSegment(LineSegment{c.x1, c.y1, c.x2, c.y2, 1.0, 0.125, 5.0}, &colour, &full, &filtered);
    // Truncation matches DrawSegment's rounding for these cases, since the coordinates are whole
    // or 12.4. A start such as 12.6 would be drawn at 13 but looked up at 12.
    const cv::Point start(static_cast<int>(c.x1), static_cast<int>(c.y1));
    const std::string which = std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " +
                              std::to_string(c.x2) + "," + std::to_string(c.y2);
    EXPECT_EQ(full.at<double>(start), 255.0) << which;
    EXPECT_GT(cv::countNonZero(full), 0) << which;
    EXPECT_EQ(cv::countNonZero(filtered) > 0, c.filtered) << which;
    // countNonZero accepts one channel only, so the three colour channels are viewed as one wide
    // channel.
    EXPECT_EQ(cv::countNonZero(colour.reshape(1)) > 0, c.coloured) << which;
    if (c.coloured) {
      EXPECT_EQ(cv::Scalar(colour.at<cv::Vec3b>(start)), c.colour) << which;
    }
  }
}

TEST(DrawSegment, EndPointsRoundHalvesToEven) {
  cv::Mat colour(16, 32, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::Mat full = cv::Mat::zeros(16, 32, CV_64F);
  // 10.5 and 20.5 must go down to 10 and 20; rounding halves up would draw 11 to 21. At 10 pixels
  // long the segment leaves `colour` alone, and the null filtered map is allowed.
  DrawSegment(LineSegment{10.5, 4.0, 20.5, 4.0, 1.0, 0.125, 5.0}, &colour, &full, nullptr);
  for (int x = 0; x < 32; x++) {
    EXPECT_EQ(full.at<double>(4, x), (x >= 10 && x <= 20) ? 255.0 : 0.0) << "x " << x;
  }
  // A new map is needed because the first segment already covers x 11, 12 and 14. Here 11.5 and
  // 13.5 must go up to 12 and 14, which rules out plain truncation.
  cv::Mat odd = cv::Mat::zeros(16, 32, CV_64F);
  DrawSegment(LineSegment{11.5, 4.0, 13.5, 4.0, 1.0, 0.125, 5.0}, &colour, &odd, nullptr);
  EXPECT_EQ(odd.at<double>(4, 12), 255.0);
  EXPECT_EQ(odd.at<double>(4, 14), 255.0);
  EXPECT_EQ(odd.at<double>(4, 11), 0.0);
}

}  // namespace
}  // namespace trellon
