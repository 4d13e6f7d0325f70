/*
 * Runs ComputeOrientation on small pictures whose answers can be worked out by hand. A predicate
 * paints each two-level picture, and the result is probed on the step, scanned along the border or
 * read back from the saved bitmap. Sizes without inner pixels and a null output cover the early
 * ways out.
 */
#include "pipeline/edge_orientation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "testing/temp_folder_inspection.h"

namespace trellon {
namespace {

constexpr float kEpsilon = 1e-4f;

// A folder of its own for each test's bitmaps, removed afterwards.
using testing::TempFolderInspection;

// A 20 x 20 picture: 50 where `bright` is false, 200 where it is true.
template <typename Bright>
cv::Mat Picture(Bright bright) {
  cv::Mat picture(20, 20, CV_8UC1);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) picture.at<uchar>(y, x) = bright(x, y) ? 200 : 50;
  }
  return picture;
}

TEST(ComputeOrientationTest, StepEdgesGiveTheDirectionAlongTheEdge) {
  struct Case {
    const char* what;
    cv::Mat picture;
    cv::Point probe;
    float orientation;
  };
  // Worked in units of 1/255: with the dark side left, P = 4 * (50 - 200) = -600 and Q is about 0,
  // so atan2 gives -90 and the fold makes it 90. For the horizontal steps P cancels to +0 and the
  // sign of Q decides: -600 gives 0, +600 gives 180. The last case has P = Q = -450, which gives
  // -45 and folds to 135; its probe is (10, 9) because that pixel lies on the diagonal x + y = 19.
  const Case cases[] = {
      {"vertical, dark left", Picture([](int x, int) { return x >= 10; }), {10, 10}, 90.0f},
      {"vertical, dark right", Picture([](int x, int) { return x < 10; }), {10, 10}, 90.0f},
      {"horizontal, dark above", Picture([](int, int y) { return y >= 10; }), {10, 10}, 0.0f},
      {"horizontal, bright above", Picture([](int, int y) { return y < 10; }), {10, 10}, 180.0f},
      {"top-left to bottom-right", Picture([](int x, int y) { return x > y; }), {10, 10}, 45.0f},
      {"bottom-left to top-right",
       Picture([](int x, int y) { return x + y > 19; }),
       {10, 9},
       135.0f},
  };
  Inspection none;
  for (const Case& c : cases) {
    cv::Mat orientation;
    EXPECT_EQ(ComputeOrientation(c.picture, &orientation, &none), 1);
    ASSERT_EQ(orientation.type(), CV_32FC1);
    ASSERT_EQ(orientation.size(), c.picture.size());
    EXPECT_NEAR(orientation.at<float>(c.probe), c.orientation, kEpsilon) << c.what;
  }
}

TEST(ComputeOrientationTest, OutermostRowsAndColumnsHoldZero) {
  // A sloping edge that crosses the border; whatever the output held there before becomes 0.
  const cv::Mat picture = Picture([](int x, int y) { return x + 2 * y < 25; });
  // Size and type already match, so create() keeps this buffer and a border pixel left unwritten
  // would still read 77.
  cv::Mat orientation(20, 20, CV_32FC1, cv::Scalar(77));
  Inspection none;
  ComputeOrientation(picture, &orientation, &none);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(orientation.at<float>(0, i), 0.0f) << i;
    EXPECT_EQ(orientation.at<float>(19, i), 0.0f) << i;
    EXPECT_EQ(orientation.at<float>(i, 0), 0.0f) << i;
    EXPECT_EQ(orientation.at<float>(i, 19), 0.0f) << i;
  }
  cv::Mat inner = orientation(cv::Rect(1, 1, 18, 18));
  double low = 0, high = 0;
  cv::minMaxLoc(inner, &low, &high);
  EXPECT_GE(low, 0.0);
  EXPECT_LE(high, 180.0);
  // An output of nothing but zeros would pass both range checks above.
  EXPECT_GT(cv::countNonZero(inner), 0);
}

TEST(ComputeOrientationTest, PicturesTwoPixelsWideOrHighHaveNoInnerPixel) {
  Inspection none;
  // Width 2 skips the row loop altogether, while height 2 enters it with no row to visit. At 1 x 1
  // the first and last row and column are the same pixel.
  for (const cv::Size size : {cv::Size(2, 9), cv::Size(9, 2), cv::Size(1, 1)}) {
    cv::Mat picture(size, CV_8UC1);
    cv::randu(picture, 0, 255);
    cv::Mat orientation;
    ComputeOrientation(picture, &orientation, &none);
    ASSERT_EQ(orientation.size(), size);
    EXPECT_EQ(cv::countNonZero(orientation), 0) << size;
  }
}

TEST(ComputeOrientationTest, PhaseBitmapShowsDegreesOverThreeSixty) {
  TempFolderInspection inspection;
  cv::Mat orientation;
  ComputeOrientation(Picture([](int, int y) { return y < 10; }), &orientation, &inspection);
  const cv::Mat phase = inspection.Read("phase.bmp");
  ASSERT_FALSE(phase.empty());
  // 180 / 360 * 255 = 127.5, which rounds to 128.
  EXPECT_EQ(phase.at<uchar>(10, 10), 128) << "180 degrees";
  EXPECT_EQ(phase.at<uchar>(0, 0), 0) << "border, 0 degrees";

  ComputeOrientation(Picture([](int x, int) { return x >= 10; }), &orientation, &inspection);
  // The first picture left 128 at this pixel, so 64 also shows that the second save replaced the
  // bitmap.
  EXPECT_EQ(inspection.Read("phase.bmp").at<uchar>(10, 10), 64) << "90 degrees: 63.75";
}

TEST(ComputeOrientationTest, NoOutputComputesAndWritesNothing) {
  TempFolderInspection inspection;
  // The null check has to come before the inspection is used, or a bitmap would appear in the
  // folder.
  EXPECT_EQ(ComputeOrientation(Picture([](int x, int) { return x > 3; }), nullptr, &inspection), 1);
  EXPECT_TRUE(inspection.WroteNothing());
}

}  // namespace
}  // namespace trellon
