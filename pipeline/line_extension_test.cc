/*
 * Checks three steps by hand-worked numbers: end points to a line record, a record to counts in a
 * density image, and an edge map to long components, records, density and bitmaps. The density
 * step is also compared with a slower two-pass reference on random lines, and the component fill
 * with OpenCV's flood fill on rendered scenes. The edge-map tests share a fixture whose output
 * members survive from one call to the next, so a second call in a test also shows that old
 * results are replaced. Expected positions are one pixel right of and below the drawn ones
 * wherever they come from the mask.
 */
#include "pipeline/line_extension.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "pipeline/line_evidence_stage.h"
#include "pipeline/preprocess_stage.h"
#include "testing/temp_folder_inspection.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Tolerance in degrees for directions that need not match to the last bit.
constexpr float kEpsilon = 1e-4f;

// Writes bitmaps into a fresh temporary folder and keeps the console lines.
class RecordingInspection : public testing::TempFolderInspection {
 public:
  // Keeps the text exactly as it arrives, trailing space and newline included, so the tests
  // compare whole strings.
  void Print(const std::string& text) override { printed.push_back(text); }
  std::vector<std::string> printed;
};

// The end points differ by (3, 4), so the length is 5. By hand: a = 6 - 2 = 4, b = 1 - 4 = -3, c =
// 6 * 1 - 4 * 2 = -2. The slope is a / b, so its sign is opposite to that of dy / dx, which is 4 /
// 3 here.
TEST(MakeLineRecordTest, FillsTheLineThroughBothEndPoints) {
  LineRecord r;
  ASSERT_EQ(MakeLineRecord(&r, 7, 1, 2, 4, 6), 1);
  EXPECT_EQ(r.valid, 1);
  EXPECT_EQ(r.bottomRow, 7);
  EXPECT_EQ(r.a, 4.0f);
  EXPECT_EQ(r.b, -3.0f);
  EXPECT_EQ(r.c, -2.0f);
  EXPECT_EQ(r.slope, -4.0f / 3.0f);
  EXPECT_EQ(r.length, 5.0f);
  EXPECT_NEAR(r.direction, 53.130102f, kEpsilon);
  // The record's line is a * x + b * y = c, with c on the right-hand side: 4 * 1 - 3 * 2 = -2 and
  // 4 * 4 - 3 * 6 = -2. Small whole numbers are exact in float, so plain equality holds.
  EXPECT_EQ(r.a * r.x0 + r.b * r.y0, r.c);
  EXPECT_EQ(r.a * r.x1 + r.b * r.y1, r.c);
}

TEST(MakeLineRecordTest, DirectionIsRoundedOnceAndFoldedIntoAFullTurn) {
  struct Case {
    float x0, y0, x1, y1;
    float direction;
  };
  const Case cases[] = {
      {101, 51, 131, 151, 73.300756f},  // near-vertical: the stage drops it
      {101, 51, 201, 151, 45.0f},
      {0, 0, 1, -1, 315.0f},  // upward: negative angle plus 360
      {0, 0, -1, 0, 180.0f},
      // degrees from radians in double, rounded once: r * 180 in float first gives 179.700012
      {192, 10, 1, 11, 179.700027f},
  };
  for (const Case& c : cases) {
    LineRecord r;
    MakeLineRecord(&r, 0, c.x0, c.y0, c.x1, c.y1);
    // The last case must match exactly: the value it guards against, 179.700012, is only about
    // 0.000015 away and would pass within kEpsilon.
    if (c.direction == 179.700027f) {
      EXPECT_EQ(r.direction, c.direction);
    } else {
      EXPECT_NEAR(r.direction, c.direction, kEpsilon) << c.x1 << ", " << c.y1;
    }
  }
}

// The 42 is a marker that no calculation here would give; finding it again shows that the early
// return comes before any field is written.
TEST(MakeLineRecordTest, CoincidentEndPointsLeaveTheRecordUntouched) {
  LineRecord r;
  r.length = 42;
  EXPECT_EQ(MakeLineRecord(&r, 3, 5, 5, 5, 5), 0);
  EXPECT_EQ(r.valid, 0);
  EXPECT_EQ(r.length, 42);
}

// The density added by one line, computed the straightforward way: a picture-sized marked image.
cv::Mat DensityByMarkedImage(const cv::Size& size, const LineRecord& r, int bottomRow) {
  cv::Mat density = cv::Mat::zeros(size, CV_32FC1);
  cv::Mat marked = cv::Mat::zeros(size, CV_8UC1);
  // The row pass stops before bottomRow, while the column pass below includes it; the clamp keeps
  // a bottomRow beneath the picture from running past the last row, and a negative one gives no
  // rows.
  const int rows = std::min(bottomRow, size.height);
  for (int y = 0; y < rows; ++y) {
    // Solves the line for x. A horizontal line has a = 0, so the division gives infinity or NaN,
    // which isfinite rejects before the cast to int; the column pass does the same for b = 0.
    const double x = std::nearbyint((double(r.c) - double(r.b) * y) / r.a);
    if (std::isfinite(x) && x >= 0 && x < size.width) {
      density.at<float>(y, int(x)) += 1;
      marked.at<uchar>(y, int(x)) = 1;
    }
  }
  // Fills the columns that the row pass skips on shallow lines. A pixel already marked is left
  // out, so one line never adds more than 1 to a pixel.
  for (int x = 0; x < size.width; ++x) {
    const double y = std::nearbyint((double(r.c) - double(r.a) * x) / r.b);
    if (std::isfinite(y) && y <= bottomRow && y >= 0 && y < size.height &&
        marked.at<uchar>(int(y), x) == 0) {
      density.at<float>(int(y), x) += 1;
    }
  }
  return density;
}

TEST(AddLineToDensityTest, RoundsHalvesToEvenAndReachesBottomRowOnlyInTheColumnPass) {
  // x = (2 + y) / 2 on rows 0..5: 1, 1.5 -> 2, 2, 2.5 -> 2, 3, 3.5 -> 4; the column pass adds
  // (4, 6) on bottomRow itself.
  LineRecord r;
  MakeLineRecord(&r, 6, 1, 0, 2, 2);
  cv::Mat density = cv::Mat::zeros(10, 10, CV_32FC1);
  ASSERT_EQ(AddLineToDensity(&density, r, 6), 1);
  const std::vector<cv::Point> expected = {{1, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 4}, {4, 5}, {4, 6}};
  for (const cv::Point& p : expected) EXPECT_EQ(density.at<float>(p), 1.0f) << p;
  // A sum of 7 over 7 expected pixels rules out both stray pixels and pixels counted twice.
  EXPECT_EQ(cv::sum(density)[0], double(expected.size()));
}

TEST(AddLineToDensityTest, HorizontalAndInvalidLinesAddNothing) {
  cv::Mat density = cv::Mat::zeros(20, 20, CV_32FC1);
  // As the stage makes it: the line lies one row below its bottomRow, so no pass reaches it.
  LineRecord horizontal;
  MakeLineRecord(&horizontal, 4, 2, 5, 12, 5);
  // The return value tells that the record was valid, not that a pixel changed.
  EXPECT_EQ(AddLineToDensity(&density, horizontal, 4), 1);
  LineRecord invalid;
  EXPECT_EQ(AddLineToDensity(&density, invalid, 10), 0);
  EXPECT_EQ(cv::countNonZero(density), 0);
}

// The coordinates run from -40 to 200 around a 160 x 120 picture, so lines start, end and cross
// beyond all four sides, and bottomRow may be negative or below the picture. The fixed seed lets a
// failing line be reproduced.
TEST(AddLineToDensityTest, MatchesTheMarkedImageFormOnRandomLines) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-40, 200);
  const cv::Size size(160, 120);
  for (int n = 0; n < 400; ++n) {
    LineRecord r;
    const int bottomRow = coordinate(random);
    if (MakeLineRecord(&r, bottomRow, coordinate(random), coordinate(random), coordinate(random),
                       coordinate(random)) == 0) {
      continue;
    }
    cv::Mat density(size, CV_32FC1, cv::Scalar(2));  // adds to what is there
    AddLineToDensity(&density, r, bottomRow);
    const cv::Mat expected = DensityByMarkedImage(size, r, bottomRow) + 2;
    ASSERT_EQ(cv::countNonZero(density != expected), 0)
        << "line " << r.x0 << "," << r.y0 << " - " << r.x1 << "," << r.y1 << " bottom "
        << bottomRow;
  }
}

// Holds one input map of 200 rows by 260 columns and the outputs of ExtendLines. Each test draws
// into `edges` and calls Extend; the outputs are not reset between calls.
class ExtendLinesTest : public ::testing::Test {
 protected:
  void Extend(const cv::Mat& map) {
    ExtendLines(map, &inspection, &longLines, &density, &componentPoints, &lines);
  }
  void Extend() { Extend(edges); }

  RecordingInspection inspection;
  cv::Mat edges = cv::Mat::zeros(200, 260, CV_8UC1);
  cv::Mat longLines, density;
  std::vector<cv::Mat> componentPoints;
  std::vector<LineRecord> lines;
};

TEST_F(ExtendLinesTest, EmptyMapGivesNoLinesAndWhiteBitmaps) {
  Extend();
  EXPECT_TRUE(componentPoints.empty());
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(cv::countNonZero(longLines), 0);
  EXPECT_EQ(cv::countNonZero(density), 0);
  EXPECT_EQ(inspection.printed, std::vector<std::string>{"Num Line Seg: 0 \n"});
  const cv::Mat lineSeg = inspection.Read("line seg.bmp");
  ASSERT_FALSE(lineSeg.empty());
  EXPECT_EQ(cv::countNonZero(lineSeg != 255), 0);
  // No line: the normalised density shows all black, its inverse all white.
  const cv::Mat dense = inspection.Read("Line Dense Inverse.bmp");
  ASSERT_FALSE(dense.empty());
  EXPECT_EQ(cv::countNonZero(dense != 255), 0);
}

// Pins the length limit from both sides: 16 pixels make a long component, 15 do not. The row steps
// down after every fourth column, so the runs join only diagonally and 4-connectivity would split
// them into pieces of at most 4 pixels.
TEST_F(ExtendLinesTest, FifteenPixelsAreShortAndSixteenLong) {
  // Shallow staircases touching only at corners: 8-connected components.
  for (int i = 0; i < 16; ++i) edges.at<uchar>(40 + i / 4, 30 + i) = 255;
  for (int i = 0; i < 15; ++i) edges.at<uchar>(120 + i / 4, 30 + i) = 255;
  edges.at<uchar>(150, 100) = 255;
  edges.at<uchar>(151, 101) = 255;  // corner contact, still one short component
  Extend();
  ASSERT_EQ(componentPoints.size(), 1u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(inspection.printed, std::vector<std::string>{"Num Line Seg: 1 \n"});
  const cv::Mat lineSeg = inspection.Read("line seg.bmp");
  ASSERT_FALSE(lineSeg.empty());
  EXPECT_EQ(cv::countNonZero(lineSeg == 0), 16) << "short components leave the bitmap";
  // The bitmap shows the component at its picture position, row 40 and column 30, unlike
  // longLineImage, which uses the shifted mask positions.
  EXPECT_EQ(lineSeg.at<uchar>(40, 30), 0);
  EXPECT_EQ(lineSeg.at<uchar>(120, 30), 255);
}

TEST_F(ExtendLinesTest, LongLinePixelsSitOneRightAndOneBelow) {
  for (int i = 0; i < 20; ++i) edges.at<uchar>(60 + i / 5, 40 + i) = 255;
  Extend();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(cv::countNonZero(longLines), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(longLines.at<uchar>(61 + i / 5, 41 + i), 255) << i;
  }
  // The first pixel (40, 60) becomes (41, 61); the last, for i = 19, is (59, 63) and becomes (60,
  // 64). bottomRow stays unshifted, so it is 63, one less than y1.
  const LineRecord& r = lines[0];
  EXPECT_EQ(r.x0, 41.0f);
  EXPECT_EQ(r.y0, 61.0f);
  EXPECT_EQ(r.x1, 60.0f);
  EXPECT_EQ(r.y1, 64.0f);
  EXPECT_EQ(r.bottomRow, 63);
}

TEST_F(ExtendLinesTest, NearVerticalLinesAreDroppedAndOthersExtendedToTheTop) {
  cv::line(edges, {100, 50}, {130, 150}, cv::Scalar(255));  // 73.3 degrees
  Extend();
  EXPECT_TRUE(lines.empty());
  // The point list is made for each long component before the direction is judged, so it can hold
  // more entries than `lines`.
  EXPECT_EQ(componentPoints.size(), 1u);
  EXPECT_EQ(cv::countNonZero(longLines), 0);
  EXPECT_EQ(cv::countNonZero(density), 0);

  // The second run reuses the outputs of the first; the single record expected below also shows
  // that they were refilled.
  edges.setTo(0);
  cv::line(edges, {100, 50}, {200, 150}, cv::Scalar(255));  // 45 degrees
  Extend();
  ASSERT_EQ(lines.size(), 1u);
  const LineRecord& r = lines[0];
  EXPECT_EQ(r.x0, 101.0f);
  EXPECT_EQ(r.y0, 51.0f);
  EXPECT_EQ(r.x1, 201.0f);
  EXPECT_EQ(r.y1, 151.0f);
  EXPECT_EQ(r.bottomRow, 150);
  // In mask positions the line is x = y + 50, which meets row 0 at column 50 and row 150 at column
  // 200.
  EXPECT_EQ(density.at<float>(0, 50), 1.0f) << "extended up to row 0";
  EXPECT_EQ(density.at<float>(150, 200), 1.0f) << "down to the bottom row";
  EXPECT_EQ(cv::countNonZero(density.rowRange(151, 200)), 0);
  // At 45 degrees both passes find the same pixels, so rows 0 to 150 hold one each: 151.
  EXPECT_EQ(cv::countNonZero(density), 151);
}

TEST_F(ExtendLinesTest, CrossingLinesAddUp) {
  // Three lines whose extensions pass through image (130, 30), mask position (131, 31).
  cv::line(edges, {150, 50}, {180, 80}, cv::Scalar(255));
  // On this line x + y stays 160, so it reaches (130, 30); the next one moves one row per three
  // columns, so 30 columns left of (160, 40) it is 10 rows higher, at the same point.
  cv::line(edges, {110, 50}, {80, 80}, cv::Scalar(255));
  cv::line(edges, {160, 40}, {220, 60}, cv::Scalar(255));
  Extend();
  ASSERT_EQ(lines.size(), 3u);
  double largest = 0;
  cv::Point at;
  cv::minMaxLoc(density, nullptr, &largest, nullptr, &at);
  EXPECT_EQ(largest, 3.0);
  EXPECT_EQ(at, cv::Point(131, 31));
}

TEST_F(ExtendLinesTest, DebugOffPrintsNothingAndSkipsTheDensityBitmap) {
  // The fixture otherwise runs with debug on, which the other tests rely on for their printed
  // counts.
  inspection.SetDebug(false);
  cv::line(edges, {100, 50}, {200, 150}, cv::Scalar(255));
  Extend();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(inspection.printed.empty());
  EXPECT_FALSE(inspection.Has("Line Dense Inverse.bmp"));
  EXPECT_TRUE(inspection.Has("line seg.bmp"));
}

TEST_F(ExtendLinesTest, MissingOrColourInputChangesNothing) {
  // Two blank records serve as markers: a call that got past the input check would refill the list
  // and lose them.
  lines.resize(2);
  Extend(cv::Mat());
  Extend(cv::Mat(20, 20, CV_8UC3, cv::Scalar::all(255)));
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_TRUE(inspection.printed.empty());
  EXPECT_FALSE(inspection.Has("line seg.bmp"));
}

// The component fill against the library's flood fill with the same flags, seed by seed, on the
// consistent edge maps of rendered scenes of three sizes.
TEST(FillEdgeComponentTest, MatchesTheLibraryFloodFillOnThePictures) {
  for (const std::filesystem::path& scene : {testing::ScenePicture(testing::kDemoScenes, 0),
                                             testing::ScenePicture(testing::kDemoScenes, 9),
                                             testing::ScenePicture(testing::kSmallScenes, 0),
                                             testing::ScenePicture(testing::kLargeScenes, 0)}) {
    const std::string path = scene.string();
    const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_FALSE(picture.empty()) << path;
    PreprocessStage preprocess;
    LineEvidenceStage stage;
    // The order matters: the line evidence stage takes its input from the finished preprocess
    // stage.
    preprocess.Run(picture);
    stage.Run(preprocess);
    // The raw edge map has large components that touch the picture's border too.
    for (const cv::Mat* map : {&stage.consistentEdgeImage.image(), &stage.edgeImage.image()}) {
      // Each fill erases what it takes, so both need their own scan and mask; the two pairs must
      // stay equal from seed to seed.
      cv::Mat scanOwn = map->clone(), scanLib = map->clone();
      cv::Mat maskOwn = cv::Mat::zeros(map->rows + 2, map->cols + 2, CV_8UC1);
      cv::Mat maskLib = maskOwn.clone();
      // The masks are compared without their outer border, which the library call writes to and
      // the own fill leaves alone.
      const cv::Rect interior(1, 1, map->cols, map->rows);
      std::vector<cv::Point> stack;
      int components = 0;
      for (int y = 0; y < map->rows; ++y) {
        for (int x = 0; x < map->cols; ++x) {
          // Taken pixels are 0 and fail this test, so a component is not seeded again.
          if (scanLib.at<uchar>(y, x) <= 128) continue;
          cv::Rect boxOwn, boxLib;
          const int areaOwn = FillEdgeComponent(&scanOwn, &maskOwn, {x, y}, &boxOwn, &stack);
          const int areaLib =
              cv::floodFill(scanLib, maskLib, {x, y}, cv::Scalar(0), &boxLib, cv::Scalar(2),
                            cv::Scalar(2), (255 << 8) | 8 | cv::FLOODFILL_FIXED_RANGE);
          // Stops at the first difference, because later seeds would start from scans that no
          // longer agree.
          ASSERT_EQ(areaOwn, areaLib) << path << " seed " << x << "," << y;
          ASSERT_EQ(boxOwn, boxLib) << path << " seed " << x << "," << y;
          ++components;
        }
      }
      EXPECT_EQ(cv::countNonZero(scanOwn != scanLib), 0) << path;
      EXPECT_EQ(cv::countNonZero(maskOwn(interior) != maskLib(interior)), 0) << path;
      // Guards against a nearly empty map, on which the comparison would pass without testing
      // much.
      EXPECT_GT(components, 10) << path;
    }
  }
}

}  // namespace
}  // namespace trellon
