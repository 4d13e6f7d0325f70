#include "pipeline/orientation_consistency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "pipeline/edge_orientation.h"
#include "pipeline/orientation_consistency_oracle.h"
#include "pipeline/preprocess_stage.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

constexpr float kWidth = 4.0f;    // the stage's rectangle width
constexpr float kLength = 10.0f;  // and length

// Every window offset of the stage's rectangle against the shape it must have.
void ExpectRectangle(float theta, int halfAlong, int halfAcross, bool alongX) {
  const cv::Point2f centre(50, 50);
  for (int dy = -6; dy <= 6; ++dy) {
    for (int dx = -6; dx <= 6; ++dx) {
      const int along = alongX ? dx : dy;
      const int across = alongX ? dy : dx;
      const int expected = std::abs(along) <= halfAlong && std::abs(across) <= halfAcross;
      EXPECT_EQ(InOrientedRect(cv::Point2f(50.0f + dx, 50.0f + dy), centre, theta, kWidth, kLength),
                expected)
          << "theta " << theta << " offset (" << dx << ", " << dy << ")";
    }
  }
}

TEST(InOrientedRectTest, RectangleAlongTheEdgeAtZeroAndNinetyDegrees) {
  ExpectRectangle(0.0f, 5, 2, /*alongX=*/true);
  ExpectRectangle(90.0f, 5, 2, /*alongX=*/false);
  ExpectRectangle(-3.0f, 5, 2, /*alongX=*/true);   // negative counts as 0
  ExpectRectangle(0.99f, 5, 2, /*alongX=*/true);   // whole degrees, truncated
  ExpectRectangle(180.0f, 5, 2, /*alongX=*/true);  // 0 and 180 are the same line
}

TEST(InOrientedRectTest, DiagonalUsesTheTruncatedDegreeAndInclusiveBounds) {
  const cv::Point2f centre(0, 0);
  // At 45 degrees (3, 3) lies 4.24 along and 0 across; (4, 4) lies 5.66 along.
  EXPECT_EQ(InOrientedRect({3, 3}, centre, 45.0f, kWidth, kLength), 1);
  EXPECT_EQ(InOrientedRect({4, 4}, centre, 45.0f, kWidth, kLength), 0);
  EXPECT_EQ(InOrientedRect({-3, -3}, centre, 45.9f, kWidth, kLength), 1);
  EXPECT_EQ(InOrientedRect({3, -3}, centre, 45.0f, kWidth, kLength), 0);
  // Orientations past the tables hold no rectangle at all instead of reading past them.
  EXPECT_EQ(InOrientedRect(centre, centre, 400.0f, kWidth, kLength), 0);
  EXPECT_EQ(InOrientedRect(centre, centre, std::nanf(""), kWidth, kLength), 0);
}

TEST(ClearOutsideRectTest, ClearsEverythingOutsideAndClipsToTheImage) {
  struct Case {
    cv::Rect rect;
    int kept;
  };
  const Case cases[] = {
      {{2, 1, 3, 2}, 6},   {{-5, -5, 8, 7}, 3 * 2}, {{8, 4, 10, 10}, 2 * 2}, {{0, 0, 0, 6}, 0},
      {{0, 0, 10, -1}, 0}, {{20, 20, 5, 5}, 0},     {{0, 0, 10, 6}, 60},
  };
  for (const Case& c : cases) {
    cv::Mat image(6, 10, CV_8UC1, cv::Scalar(255));
    EXPECT_EQ(ClearOutsideRect(&image, c.rect.x, c.rect.y, c.rect.width, c.rect.height), 1);
    EXPECT_EQ(cv::countNonZero(image), c.kept) << c.rect;
    const cv::Rect inside = c.rect & cv::Rect(0, 0, 10, 6);
    if (!inside.empty()) {
      EXPECT_EQ(cv::countNonZero(image(inside)), inside.area()) << c.rect;
    }
  }
}

// An edge map with orientations, filtered by both forms; they must agree.
struct Filtered {
  cv::Mat fast;
  cv::Mat direct;
};

Filtered Filter(const cv::Mat& orientation, const cv::Mat& edges) {
  Filtered f{edges.clone(), edges.clone()};
  EXPECT_EQ(FilterByOrientationConsistency(orientation, edges, &f.fast, kWidth, kLength), 0);
  EXPECT_EQ(FilterByOrientationConsistencyDirect(orientation, edges, &f.direct, kWidth, kLength),
            0);
  EXPECT_EQ(cv::countNonZero(f.fast != f.direct), 0) << "fast and direct forms differ";
  return f;
}

class ConsistencyFilterTest : public ::testing::Test {
 protected:
  cv::Mat orientation = cv::Mat::zeros(60, 80, CV_32FC1);
  cv::Mat edges = cv::Mat::zeros(60, 80, CV_8UC1);
  void Edge(int x, int y, float theta) {
    edges.at<uchar>(y, x) = 255;
    orientation.at<float>(y, x) = theta;
  }
};

TEST_F(ConsistencyFilterTest, IsolatedPixelIsClearedAndStraightEdgeKeptInsideTheFrame) {
  Edge(40, 30, 0.0f);
  for (int x = 0; x < 80; ++x) Edge(x, 45, 0.0f);
  const Filtered f = Filter(orientation, edges);
  EXPECT_EQ(f.fast.at<uchar>(30, 40), 0) << "isolated pixel";
  for (int x = 0; x < 80; ++x) {
    EXPECT_EQ(f.fast.at<uchar>(45, x), x >= 10 && x < 70 ? 255 : 0) << "column " << x;
  }
}

TEST_F(ConsistencyFilterTest, WindowReachesFivePixelsAlongTheEdge) {
  // The only neighbour lies 5 pixels to the right: inside the rectangle and inside the window of
  // radius 6 (offsets -6 .. 5). A radius of 5 would miss it and clear the pixel.
  Edge(30, 30, 0.0f);
  Edge(35, 30, 0.0f);
  // To the left, offset -5 is in the window too; -6 is in the window but not the rectangle.
  Edge(30, 40, 0.0f);
  Edge(25, 40, 0.0f);
  Edge(50, 20, 90.0f);
  Edge(50, 26, 90.0f);  // 6 below: outside the rectangle
  const Filtered f = Filter(orientation, edges);
  EXPECT_EQ(f.fast.at<uchar>(30, 30), 255);
  EXPECT_EQ(f.fast.at<uchar>(40, 30), 255);
  EXPECT_EQ(f.fast.at<uchar>(40, 25), 255);
  EXPECT_EQ(f.fast.at<uchar>(20, 50), 0);
}

TEST_F(ConsistencyFilterTest, MeanDifferenceOfSeventeenStaysAndAboveClears) {
  // Centre at 10 degrees with one neighbour: mean |difference| = difference / 2.
  struct Case {
    float neighbour;
    bool kept;
  };
  const Case cases[] = {{44.0f, true}, {44.02f, false}, {10.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neighbour);
    orientation.setTo(0);
    edges.setTo(0);
    Edge(30, 30, 10.0f);
    Edge(31, 30, c.neighbour);
    const Filtered f = Filter(orientation, edges);
    EXPECT_EQ(f.fast.at<uchar>(30, 30), c.kept ? 255 : 0);
  }
}

TEST_F(ConsistencyFilterTest, AlternatingNearHorizontalOrientationsAreNotFoldedAndClear) {
  for (int x = 0; x < 80; ++x) Edge(x, 30, x % 2 == 0 ? 1.0f : 179.0f);
  const Filtered f = Filter(orientation, edges);
  EXPECT_EQ(cv::countNonZero(f.fast), 0);
}

TEST(ConsistencyFilterFrameTest, SmallMapsAreClearedEntirely) {
  for (const cv::Size size : {cv::Size(20, 100), cv::Size(100, 20), cv::Size(5, 5)}) {
    const cv::Mat orientation = cv::Mat::zeros(size, CV_32FC1);
    const cv::Mat edges(size, CV_8UC1, cv::Scalar(255));
    const Filtered f = Filter(orientation, edges);
    EXPECT_EQ(cv::countNonZero(f.fast), 0) << size;
  }
  const cv::Mat orientation = cv::Mat::zeros(21, 100, CV_32FC1);
  const cv::Mat edges(21, 100, CV_8UC1, cv::Scalar(255));
  EXPECT_EQ(cv::countNonZero(Filter(orientation, edges).fast), 80) << "only row 10 survives";
}

TEST(ConsistencyFilterFrameTest, MismatchedImagesAreLeftAlone) {
  const cv::Mat orientation = cv::Mat::zeros(30, 30, CV_32FC1);
  const cv::Mat edges(30, 40, CV_8UC1, cv::Scalar(255));
  cv::Mat filtered = edges.clone();
  FilterByOrientationConsistency(orientation, edges, &filtered, kWidth, kLength);
  EXPECT_EQ(cv::countNonZero(filtered), 30 * 40);
}

// The fast form against the straightforward one on the edge maps of rendered scenes: three sizes,
// sharp and blurred.
TEST(ConsistencyFilterPicturesTest, FastFormIsIdenticalOnThePictures) {
  int pictures = 0;
  for (const char* set : {testing::kDemoScenes, testing::kSmallScenes, testing::kLargeScenes,
                          testing::kFewSegmentScenes}) {
    const std::vector<std::filesystem::path> files = testing::ScenePictures(set);
    // Every third picture keeps the run short; the direct form is slow.
    for (size_t n = 0; n < files.size(); n += 3) {
      const cv::Mat picture = cv::imread(files[n].string(), cv::IMREAD_COLOR);
      ASSERT_FALSE(picture.empty()) << files[n];
      PreprocessStage preprocess;
      preprocess.Run(picture);
      const cv::Mat& smoothed = preprocess.smoothedImage;
      const double high = cv::mean(smoothed)[0] * 1.66;
      cv::Mat edges;
      cv::Canny(smoothed, edges, high * 0.4f, high, 3, false);
      cv::Mat orientation;
      ComputeOrientation(smoothed, &orientation, nullptr);
      cv::Mat fast = edges.clone(), direct = edges.clone();
      FilterByOrientationConsistency(orientation, edges, &fast, kWidth, kLength);
      FilterByOrientationConsistencyDirect(orientation, edges, &direct, kWidth, kLength);
      EXPECT_EQ(cv::countNonZero(fast != direct), 0) << files[n];
      EXPECT_GT(cv::countNonZero(fast), 0) << files[n];
      ++pictures;
    }
  }
  EXPECT_GT(pictures, 25);
}

}  // namespace
}  // namespace trellon
