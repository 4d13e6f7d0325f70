#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "cli/test_support.h"
#include "estimation/estimation_method.h"
#include "evaluation/accuracy_curve.h"

namespace trellon::cli {
namespace {

using testing::Lines;
using testing::RunInProcess;

// One row per folder and method, in that order, with the scored pictures counted.
TEST(CompareCommandTest, PrintsARowPerFolderAndMethod) {
  const auto result =
      RunInProcess({"compare", "--methods", "edges,texture", testing::DemoSceneDir()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_EQ(lines[0].rfind("| folder | method | pictures | mean |", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2].rfind("| " + testing::DemoSceneDir() + " | edges | 24 | 0.00", 0), 0u)
      << lines[2];
  EXPECT_NE(lines[3].find(" | texture | 24 | "), std::string::npos) << lines[3];
}

// --plot draws a curve per folder and method into one PNG; a plot that cannot be written is named
// with its cause, after the table.
TEST(CompareCommandTest, PlotsTheNormalisedCurvesOfEveryMethod) {
  testing::TempFolder output;
  const std::string plot = output / "curves.png";
  const auto result = RunInProcess(
      {"compare", "--methods", "edges,texture,fused", "--plot", plot, testing::DemoSceneDir()});
  ASSERT_EQ(result.status, 0) << result.err;
  const cv::Mat image = cv::imread(plot, cv::IMREAD_COLOR);
  ASSERT_EQ(image.size(), cv::Size(kAccuracyPlotWidth, kAccuracyPlotHeight));
  // Three curves in three colours: the plot is not the one-curve picture.
  EXPECT_FALSE(cv::norm(image, DrawNormalisedAccuracyCurve({0.01f}), cv::NORM_INF) == 0);

  const auto unwritable = RunInProcess(
      {"compare", "--methods", "edges", "--plot", "/proc/no-plot.png", testing::DemoSceneDir()});
  EXPECT_EQ(unwritable.status, 4);
  EXPECT_EQ(Lines(unwritable.out).size(), 3u) << "the table still printed";
  EXPECT_NE(unwritable.err.find("cannot write the plot /proc/no-plot.png: "), std::string::npos)
      << unwritable.err;
  EXPECT_EQ(RunInProcess({"compare", "--plot", "", "."}).status, 1);
}

TEST(CompareCommandTest, BadMethodsAndFoldersAreRefused) {
  EXPECT_EQ(RunInProcess({"compare", "--methods", "edges,hough", "."}).status, 1);
  EXPECT_EQ(RunInProcess({"compare"}).status, 1);
  const auto missing = RunInProcess({"compare", "/no/such/folder"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot list the folder /no/such/folder"), std::string::npos);
}

// The methods beside the default give their own estimates, and say so in the records.
TEST(CompareCommandTest, EstimateAndBatchTakeTheMethod) {
  const auto texture =
      RunInProcess({"estimate", "--csv", "--method", "texture", testing::DemoScene(1)});
  ASSERT_EQ(texture.status, 0) << texture.err;
  EXPECT_NE(Lines(texture.out).at(1).find(",true,texture"), std::string::npos) << texture.out;
  const auto bad = RunInProcess({"estimate", "--method", "hough", testing::DemoScene(1)});
  EXPECT_EQ(bad.status, 1);
  std::string names;
  for (const std::string& name : MethodNames()) names += (names.empty() ? "" : ", ") + name;
  EXPECT_NE(bad.err.find("--method needs one of " + names + ", not \"hough\""), std::string::npos)
      << bad.err;

  testing::TempFolder output;
  const auto batch =
      RunInProcess({"batch", "--method", "fused", "--output", output.path(), "--plot-normalised",
                    output / "normalised.png", testing::DemoSceneDir()});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.err.find("normalised error: mean 0.0"), std::string::npos) << batch.err;
  EXPECT_NE(batch.err.find("normalised curve: " + output / "normalised.png"), std::string::npos);
}

}  // namespace
}  // namespace trellon::cli
