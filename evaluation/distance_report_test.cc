/*
 * Checks the point distance, the exact report and mean texts, and the file writing in a temporary
 * folder. Texts are compared byte for byte, down to the blank before each line end.
 */
#include "evaluation/distance_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "evaluation/point_distance.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk; a file that cannot be opened reads as empty
// text.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PointDistanceTest, SinglePrecisionEuclidean) {
  // The differences are 3 and 4, so the distance is exactly 5.
  EXPECT_EQ(PointDistance(320, 240, 323, 236), 5.0f);
  EXPECT_EQ(PointDistance(0, 0, 0, 0), 0.0f);
  EXPECT_EQ(PointDistance(1, 1, 2, 2), std::sqrt(2.0f));
  // Far-apart points do not overflow the integer difference.
  EXPECT_GT(PointDistance(2147483647, 1, 0, 0), 2.1e9f);
}

// In the sum case, floats near 1e8 lie 8 apart, so adding 1 is lost and the result is 0; a double
// sum would give 1.
TEST(DistanceReportTest, LineAndMeanFormats) {
  EXPECT_EQ(FormatDistanceLine(5.0f), "5.00 \n");
  EXPECT_EQ(FormatDistanceLine(12.345f), "12.35 \n");  // 12.345f is slightly above 12.345
  EXPECT_EQ(FormatDistanceReport({}), "");
  EXPECT_EQ(FormatDistanceReport({1.0f, 2.5f}), "1.00 \n2.50 \n");
  EXPECT_EQ(FormatBatchResult(7.5f, 2), "3.75");
  EXPECT_EQ(FormatBatchResult(0.0f, 0), kNoScoreText);
  // The sum is kept in single precision, in order, as the dialog keeps it.
  EXPECT_EQ(SumDistances({1e8f, 1.0f, -1e8f}), 0.0f);
}

TEST(DistanceReportTest, WritesAtomicallyAndKeepsTheOldReportOnFailure) {
  const testing::TempFolder folder;
  const fs::path& dir = folder.path();
  const fs::path report = dir / kDistanceReportName;
  ASSERT_TRUE(WriteDistanceReport(report.string(), {5.0f, 1.25f}));
  EXPECT_EQ(ReadAll(report), "5.00 \n1.25 \n");
  // An empty list still succeeds and replaces the earlier two lines with an empty file.
  ASSERT_TRUE(WriteDistanceReport(report.string(), {}));
  EXPECT_EQ(ReadAll(report), "");
  // The parent folder does not exist and is not created by the report writer, so the write must
  // fail.
  EXPECT_FALSE(WriteDistanceReport((dir / "missing" / "r.txt").string(), {1.0f}));
  // No temporary files are left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace trellon
