/*
 * Runs `estimate` through RunInProcess and checks its text, CSV and JSON output, its error stream
 * and its exit status. No expected coordinates are written down: a point is taken from one run and
 * compared with another run's, or looked up in the marked picture. Milliseconds differ from run to
 * run, so they are at most checked for their shape, two decimals. Parsed CSV has the header as row
 * 0, so the n-th readable picture is row n. An ASSERT stands before code that indexes lines or
 * rows, because a short result would otherwise be read past its end.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <regex>

#include "cli/test_support.h"
#include "evaluation/csv.h"

namespace trellon::cli {
namespace {

using testing::DemoScene;
using testing::DemoSceneDir;
using testing::Lines;
using testing::RunInProcess;
using testing::TempFolder;

std::string First() { return DemoScene(1); }
std::string Second() { return DemoScene(2); }
// A picture of another size than the demo scenes, so that one run can change size between
// pictures.
std::string Small() {
  return trellon::testing::ScenePicture(trellon::testing::kSmallScenes, 0).string();
}

// "x y" of the text line of `path`.
std::string PointOf(const std::string& out, const std::string& path) {
  for (const std::string& line : Lines(out)) {
    // Searches from the back and accepts only a match that ends the line, so a path that merely
    // begins a longer one is passed over: looking for "/a.bmp" in "... /a.bmp.bak" finds the text,
    // but end + 6 + 1 is less than the line's size.
    const size_t end = line.rfind(" " + path);
    if (end != std::string::npos && end + path.size() + 1 == line.size()) {
      return line.substr(0, line.rfind(' ', line.rfind(' ', end - 1) - 1));
    }
  }
  return "";
}

// The text run supplies the reference: its second line is taken apart once, and the CSV and JSON
// runs must then repeat the same x and y character for character.
TEST(EstimateCommandTest, PrintsTheSameEstimatesInEachFormat) {
  const auto text = RunInProcess({"estimate", First(), Second()});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 2u) << text.out;
  const std::regex kTextLine(R"((-?\d+) (-?\d+) (\d+\.\d\d) (.+))");
  // The match holds iterators into lines[1], not copies, so `lines` has to stay alive and
  // unchanged for as long as match[1] and match[2] are used below.
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[1], match, kTextLine)) << lines[1];
  EXPECT_EQ(match[4].str(), Second());

  const auto csv = RunInProcess({"estimate", "--csv", First(), Second()});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<CsvRow> rows;
  std::string error;
  ASSERT_TRUE(ParseCsv(csv.out, &rows, &error)) << error;
  // The header and two pictures; the second picture is therefore rows[2].
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (CsvRow{"path", "x", "y", "ms", "score", "found", "method", "source"}));
  EXPECT_EQ(rows[2][6], "edges") << "the default method";
  // The source names a method only when a point was found; otherwise the field is empty, while the
  // method column still says "edges".
  EXPECT_EQ(rows[2][7], rows[2][5] == "true" ? "edges" : "") << "whose point was kept";
  EXPECT_EQ(rows[2][0], Second());
  EXPECT_EQ(rows[2][1], match[1].str());
  EXPECT_EQ(rows[2][2], match[2].str());
  EXPECT_TRUE(rows[2][5] == "true" || rows[2][5] == "false") << rows[2][5];
  // Ties the two columns in both directions: "true" with a score of 0 fails, and so does "false"
  // with a score of 0.5.
  EXPECT_EQ(rows[2][5] == "true", std::stof(rows[2][4]) > 0) << "found means a positive score";

  const auto json = RunInProcess({"estimate", "--json", Second()});
  ASSERT_EQ(json.status, 0) << json.err;
  // Matches the whole output, brackets and line ends included, for an array of one object. The
  // score's pattern allows an exponent, such as 1.5e-05.
  const std::regex kJson("\\[\n\\{\"path\":\"" + Second() + "\",\"x\":" + match[1].str() +
                         ",\"y\":" + match[2].str() +
                         ",\"ms\":\\d+\\.\\d\\d,\"score\":[0-9.e+-]+,\"found\":(true|false),"
                         "\"method\":\"edges\",\"source\":\"(edges)?\"\\}\n"
                         "\\]\n");
  EXPECT_TRUE(std::regex_match(json.out, kJson)) << json.out;
}

// --timings appends the method's stages to each format and changes nothing before them.
TEST(EstimateCommandTest, TimingsFollowTheOtherFieldsInEachFormat) {
  const auto text = RunInProcess({"estimate", "--timings", Second()});
  ASSERT_EQ(text.status, 0) << text.err;
  // The x and y are captured together as one group, and the stage names after the path mark where
  // the greedy path group has to stop.
  const std::regex kTimedLine(R"((-?\d+ -?\d+) \d+\.\d\d (.+) edges_preprocess=\d+\.\d\d )"
                              R"(edges_line_evidence=\d+\.\d\d edges_vote=\d+\.\d\d\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text.out, match, kTimedLine)) << text.out;
  const std::string untimed = RunInProcess({"estimate", Second()}).out;
  // Takes one character more than the point and expects a space there, so that a timed "320 20"
  // does not pass for an untimed "320 200".
  EXPECT_EQ(untimed.substr(0, match[1].length() + 1), match[1].str() + " ") << untimed;
  EXPECT_EQ(match[2].str(), Second());

  const auto plain = RunInProcess({"estimate", "--csv", "--method", "fused", Second()});
  const auto timed =
      RunInProcess({"estimate", "--csv", "--timings", "--method", "fused", Second()});
  ASSERT_EQ(timed.status, 0) << timed.err;
  std::vector<CsvRow> plainRows, timedRows;
  std::string error;
  ASSERT_TRUE(ParseCsv(plain.out, &plainRows, &error)) << error;
  ASSERT_TRUE(ParseCsv(timed.out, &timedRows, &error)) << error;
  ASSERT_EQ(timedRows.size(), 2u);
  // The fused method reports the stages of the edges, texture and surface parts before its own
  // two, and the columns must come in this order.
  const CsvRow stages = {"edges_preprocess_ms", "edges_line_evidence_ms", "edges_vote_ms",
                         "texture_prepare_ms",  "texture_filter_bank_ms", "texture_vote_ms",
                         "surface_likeness_ms", "surface_search_ms",      "fused_wait_ms",
                         "fused_rule_ms"};
  // Built from the untimed header, so the 8 known columns must stay in front: the stages take
  // indexes 8 to 17.
  CsvRow header = plainRows[0];
  header.insert(header.end(), stages.begin(), stages.end());
  EXPECT_EQ(timedRows[0], header);
  ASSERT_EQ(timedRows[1].size(), header.size());
  for (size_t i = 0; i < header.size(); ++i) {
    // Index 3 is the total in "ms" and indexes from 8 on are the stages. Two runs do not take
    // equally long, so only the form is compared here; every other column must be equal as text.
    if (i == 3 || i >= plainRows[0].size()) {  // the times
      EXPECT_TRUE(std::regex_match(timedRows[1][i], std::regex(R"(\d+\.\d\d)"))) << header[i];
    } else {
      EXPECT_EQ(timedRows[1][i], plainRows[1][i]) << header[i];
    }
  }

  const auto json =
      RunInProcess({"estimate", "--json", "--timings", "--method", "texture", Second()});
  ASSERT_EQ(json.status, 0) << json.err;
  // A search rather than a full match: it pins only the end of the object, where the stages must
  // follow "source" directly and nothing may come after the last one.
  EXPECT_TRUE(std::regex_search(
      json.out, std::regex(R"("source":"(texture)?","texture_prepare_ms":\d+\.\d\d,)"
                           R"("texture_filter_bank_ms":\d+\.\d\d,)"
                           R"("texture_vote_ms":\d+\.\d\d\}\n\]\n$)")))
      << json.out;
}

// The pictures of one run share an estimator, so anything it kept from an earlier picture could
// show up in a later estimate.
TEST(EstimateCommandTest, APicturesEstimateDoesNotDependOnThePicturesBeforeIt) {
  const auto alone = RunInProcess({"estimate", Second()});
  // The order makes the size go up after the first picture and down again before the last, so both
  // changes of the working size are covered.
  const auto afterOthers = RunInProcess({"estimate", Small(), First(), Second(), Small()});
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_EQ(afterOthers.status, 0) << afterOthers.err;
  // PointOf gives an empty string when no line ends in the path, and two empty strings would
  // compare equal below.
  EXPECT_FALSE(PointOf(alone.out, Second()).empty()) << alone.out;
  EXPECT_EQ(PointOf(afterOthers.out, Second()), PointOf(alone.out, Second()));
  // The 320x240 picture's estimate is the same after a 640x480 one.
  const std::vector<std::string> lines = Lines(afterOthers.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].substr(0, lines[3].find(' ', lines[3].find(' ') + 1)),
            lines[0].substr(0, lines[0].find(' ', lines[0].find(' ') + 1)));
}

TEST(EstimateCommandTest, EveryThreadsSettingPrintsTheSamePoints) {
  const std::vector<std::string> pictures = {Small(), First(), Second()};
  std::vector<std::string> points;
  // One thread is the reference, and the other two settings are compared with it after the loop.
  for (const char* threads : {"1", "2", "5"}) {
    std::vector<std::string> args = {"estimate", "--csv",     "--method",
                                     "fused",    "--threads", threads};
    args.insert(args.end(), pictures.begin(), pictures.end());
    const auto result = RunInProcess(args);
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<CsvRow> rows;
    std::string error;
    ASSERT_TRUE(ParseCsv(result.out, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), pictures.size() + 1);
    std::string all;
    for (CsvRow& row : rows) {
      // Blanked because it changes with each run; score, found and source stay in and must agree
      // as well as the point.
      row[3] = "";  // the milliseconds
      for (const std::string& field : row) all += field + ",";
    }
    points.push_back(all);
  }
  EXPECT_EQ(points[1], points[0]);
  EXPECT_EQ(points[2], points[0]);
}

TEST(EstimateCommandTest, NamesUnreadablePicturesAndGoesOn) {
  TempFolder folder;
  // Starts with a bitmap's signature but holds no valid header, so this file exists and fails only
  // on decoding, unlike missing.bmp.
  testing::WriteFile(folder / "broken.bmp", "BM not really a bitmap");
  // The good picture comes last, so its line shows that the run went on after both failures.
  const auto result =
      RunInProcess({"estimate", folder / "missing.bmp", folder / "broken.bmp", First()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot read picture " + (folder / "missing.bmp")), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("cannot read picture " + (folder / "broken.bmp")), std::string::npos)
      << result.err;
  EXPECT_EQ(Lines(result.out).size(), 1u) << result.out;
  EXPECT_FALSE(PointOf(result.out, First()).empty()) << result.out;
}

TEST(EstimateCommandTest, InspectWritesTheBitmapsAndTheMarkedPicture) {
  TempFolder folder;
  const auto result = RunInProcess({"estimate", "--inspect", folder.path(), First()});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* name : {"original.bmp", "VP mark.bmp"}) {
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  }
  // The mark is a filled green disc at the estimate.
  const cv::Mat mark = cv::imread(folder / "VP mark.bmp");
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(result.out.c_str(), "%d %d", &x, &y), 2);
  // Guards the pixel access below, which is not bounds-checked in release builds. It also fails
  // when the picture could not be loaded, since an empty Mat gives a 0x0 rectangle that contains
  // no point.
  ASSERT_TRUE(cv::Rect(0, 0, mark.cols, mark.rows).contains({x, y}));
  // OpenCV takes the row first and stores blue, green, red. The exact colour can be expected
  // because a BMP is stored without loss.
  EXPECT_EQ(mark.at<cv::Vec3b>(y, x), cv::Vec3b(0, 255, 0));
  // The console line goes to the error stream, never among the results.
  EXPECT_EQ(result.out.find("Num Line Seg"), std::string::npos);
  EXPECT_NE(result.err.find("Num Line Seg"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace trellon::cli
