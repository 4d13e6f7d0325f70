/*
 * Runs whole command lines in-process on temporary folders of linked demo scenes, or on the full
 * demo folder, and checks status, both streams and the files written. Expected values are computed
 * with the evaluation functions or taken from a second run, so the tests pin how results are
 * combined and written, not the estimates themselves. Run times differ between runs and are
 * removed or copied over before files are compared. Many checks address CSV columns by index, so a
 * change to the record layout has to be followed here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "cli/test_support.h"
#include "evaluation/csv.h"
#include "evaluation/distance_report.h"
#include "evaluation/ground_truth.h"
#include "evaluation/point_distance.h"

namespace trellon::cli {
namespace {

using testing::DemoScene;
using testing::DemoSceneDir;
using testing::Lines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;

// The CSV without its ms column (the one value that differs from run to run).
std::string WithoutMilliseconds(const std::string& csv) {
  std::vector<CsvRow> rows;
  std::string error;
  EXPECT_TRUE(ParseCsv(csv, &rows, &error)) << error;
  std::string text;
  for (CsvRow& row : rows) {
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function that
    // returns void.
    EXPECT_EQ(row.size(), 13u);
    // The header row goes through the same loop and loses its "ms" title, so titles and values
    // stay aligned.
    row.erase(row.begin() + 10);  // ms
    text += CsvRecord(row);
  }
  return text;
}

// The pattern takes the comma before the field along, which leaves the object well formed. The
// quote directly before ms keeps stage fields such as "surface_search_ms" out of the match.
std::string WithoutMillisecondsJson(const std::string& json) {
  return std::regex_replace(json, std::regex(R"(,"ms":\d+\.\d\d)"), "");
}

std::string LastLine(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  return lines.empty() ? "" : lines.back();
}

// Mixes the cases a folder can hold: two scored pictures, one without ground truth, one unreadable
// file, a folder with a picture's name and an unrelated text file.
TEST(BatchCommandTest, ScoresWhatItCanSkipsWhatItCannotReadAndKeepsListOrder) {
  TempFolder pictures, output;
  // Linked out of order and in mixed case. The rows expected below are a, B, c, an order that
  // ignores case; plain byte order would put B first.
  testing::LinkDemoScene(pictures.path(), 2, "B");
  testing::LinkDemoScene(pictures.path(), 1, "a");
  testing::LinkDemoScene(pictures.path(), 3, "c", /*withGroundTruth=*/false);
  testing::WriteFile(pictures / "d.bmp", "not a bitmap");
  std::filesystem::create_directory(pictures / "e.bmp");  // a folder, not a picture
  testing::WriteFile(pictures / "notes.txt", "ignored");

  const auto result =
      RunInProcess({"batch", "--jobs", "2", "--output", output.path(), "--csv", output / "run.csv",
                    "--json", output / "run.json", pictures.path()});
  // d.bmp alone causes the 3. The other pictures are still processed and all files written, as the
  // checks below show.
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_NE(result.err.find("cannot read picture " + (pictures / "d.bmp")), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("e.bmp"), std::string::npos) << "folders are not pictures";

  std::vector<CsvRow> rows;
  std::string error;
  ASSERT_TRUE(ParseCsv(ReadFile(output / "run.csv"), &rows, &error)) << error;
  // The header and three records: the unreadable d.bmp gets no row.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][0], "a.bmp");
  EXPECT_EQ(rows[2][0], "B.bmp");
  EXPECT_EQ(rows[3][0], "c.bmp");
  // Joining the two ground truth coordinates and the distance checks in one step that all three
  // are empty.
  EXPECT_EQ(rows[3][7] + rows[3][8] + rows[3][9], "") << "no ground truth, no distance";

  // Each scored distance is PointDistance(ground truth, estimate), one report line each.
  std::vector<float> distances;
  // Rows 1 and 2 are the scored a.bmp and B.bmp; row 0 is the header. Columns 3 and 4 hold the
  // estimated point, 7 and 8 the ground truth.
  for (int i : {1, 2}) {
    int gx = 0, gy = 0;
    ASSERT_EQ(ReadGroundTruth(pictures / rows[i][0], &gx, &gy), 1);
    EXPECT_EQ(rows[i][7], std::to_string(gx));
    EXPECT_EQ(rows[i][8], std::to_string(gy));
    distances.push_back(PointDistance(gx, gy, std::stoi(rows[i][3]), std::stoi(rows[i][4])));
  }
  EXPECT_EQ(ReadFile(output / "VP_Distance.txt"), FormatDistanceReport(distances));
  // Compares the whole of standard output, so any extra line there fails the test. The 2 is the
  // number of scored pictures, not of processed ones.
  EXPECT_EQ(result.out, FormatBatchResult(SumDistances(distances), 2) + "\n");
  EXPECT_TRUE(std::filesystem::exists(output / "VP_Accuracy.png"));

  const std::string json = ReadFile(output / "run.json");
  // One brace a record: the objects are flat and no outer object encloses them.
  EXPECT_EQ(std::count(json.begin(), json.end(), '{'), 3) << json;
  EXPECT_NE(json.find("\"name\":\"c.bmp\",\"width\":640,\"height\":480"), std::string::npos);
  EXPECT_NE(json.find("\"gt_x\":null,\"gt_y\":null,\"distance\":null"), std::string::npos);
}

// Having nothing to score is no failure: the status stays 0, a sentence takes the place of the
// mean, and the report has no lines.
TEST(BatchCommandTest, AFolderWithoutGroundTruthSaysSoAndWritesAnEmptyReport) {
  TempFolder pictures, output;
  testing::LinkDemoScene(pictures.path(), 1, "only", /*withGroundTruth=*/false);
  const auto result = RunInProcess({"batch", "--output", output.path(), pictures.path()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "No picture had a ground truth to score against.\n");
  EXPECT_EQ(ReadFile(output / "VP_Distance.txt"), "");
}

// Five workers finish pictures in varying order, so equal files show that results are put back
// into list order. The curve is compared byte for byte as well.
TEST(BatchCommandTest, ManyJobsGiveTheFilesAndOutputOfOneJob) {
  TempFolder one, many;
  auto run = [](const TempFolder& output, const std::string& jobs) {
    return RunInProcess({"batch", "--jobs", jobs, "--output", output.path(), "--csv",
                         output / "run.csv", "--json", output / "run.json", DemoSceneDir()});
  };
  const auto a = run(one, "1");
  const auto b = run(many, "5");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out, a.out);
  // Guards the comparisons that follow, which two empty reports would also pass.
  EXPECT_GT(Lines(ReadFile(one / "VP_Distance.txt")).size(), 20u);
  EXPECT_EQ(ReadFile(many / "VP_Distance.txt"), ReadFile(one / "VP_Distance.txt"));
  EXPECT_EQ(ReadFile(many / "VP_Accuracy.png"), ReadFile(one / "VP_Accuracy.png"));
  EXPECT_EQ(WithoutMilliseconds(ReadFile(many / "run.csv")),
            WithoutMilliseconds(ReadFile(one / "run.csv")));
  EXPECT_EQ(WithoutMillisecondsJson(ReadFile(many / "run.json")),
            WithoutMillisecondsJson(ReadFile(one / "run.json")));
}

// --timings adds the method's stage columns after the records' own, which stay as they are; the
// JSON gains the same fields.
TEST(BatchCommandTest, TimingsAddTheStageColumnsAtTheEnd) {
  TempFolder pictures, plain, timed;
  testing::LinkDemoScene(pictures.path(), 1, "a");
  testing::LinkDemoScene(pictures.path(), 2, "b");
  auto run = [&](const TempFolder& output, bool timings) {
    // The method is fixed because the names and number of the stage columns depend on it.
    std::vector<std::string> args = {
        "batch", "--method",         "surface", "--output",          output.path(),
        "--csv", output / "run.csv", "--json",  output / "run.json", pictures.path()};
    // Goes in at position 1, since "batch" has to stay first as the subcommand's name.
    if (timings) args.insert(args.begin() + 1, "--timings");
    return RunInProcess(args);
  };
  const auto a = run(plain, false);
  const auto b = run(timed, true);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out, a.out);
  EXPECT_EQ(ReadFile(timed / "VP_Distance.txt"), ReadFile(plain / "VP_Distance.txt"));
  std::vector<CsvRow> plainRows, timedRows;
  std::string error;
  ASSERT_TRUE(ParseCsv(ReadFile(plain / "run.csv"), &plainRows, &error)) << error;
  ASSERT_TRUE(ParseCsv(ReadFile(timed / "run.csv"), &timedRows, &error)) << error;
  ASSERT_EQ(timedRows.size(), 3u);
  for (size_t i = 0; i < timedRows.size(); ++i) {
    // The 13 columns of a plain record plus one for each of this method's two stages.
    ASSERT_EQ(timedRows[i].size(), 15u);
    CsvRow own(timedRows[i].begin(), timedRows[i].begin() + 13);
    // The header holds no times, so it must match the plain one exactly, "ms" title included.
    if (i == 0) {
      EXPECT_EQ(own, plainRows[0]);
      EXPECT_EQ(CsvRow(timedRows[0].begin() + 13, timedRows[0].end()),
                (CsvRow{"surface_likeness_ms", "surface_search_ms"}));
      continue;
    }
    // The run time differs between the two runs, so the plain value is copied in and the remaining
    // twelve columns are compared.
    own[10] = plainRows[i][10];  // ms
    EXPECT_EQ(own, plainRows[i]);
    EXPECT_TRUE(std::regex_match(timedRows[i][13], std::regex(R"(\d+\.\d\d)")));
  }
  // Matches both stage fields as one piece, so they must be neighbours and in this order. What
  // remains has to equal the plain file.
  EXPECT_EQ(std::regex_replace(WithoutMillisecondsJson(ReadFile(timed / "run.json")),
                               std::regex(R"(,"surface_likeness_ms":\d+\.\d\d,)"
                                          R"("surface_search_ms":\d+\.\d\d)"),
                               ""),
            WithoutMillisecondsJson(ReadFile(plain / "run.json")));
}

TEST(BatchCommandTest, ShardsMergedByReportEqualOneUnshardedBatch) {
  TempFolder whole, shards, merged;
  const auto unsharded =
      RunInProcess({"batch", "--jobs", "4", "--output", whole.path(), DemoSceneDir()});
  ASSERT_EQ(unsharded.status, 0) << unsharded.err;

  std::vector<std::string> csvs;
  size_t records = 0;
  // Run out of order on purpose: the CSVs reach the report as 2, 0, 1, so equal files below show
  // that merging does not rely on the order of its arguments.
  for (const char* shard : {"2/3", "0/3", "1/3"}) {
    const std::string csv = shards / (std::string("shard") + shard[0] + ".csv");
    // The slash in "2/3" makes the output folder shards/2/3, so each shard writes its report and
    // curve to a place of its own.
    std::vector<std::string> args = {
        "batch",    "--jobs",       "2",     "--shard", shard,
        "--output", shards / shard, "--csv", csv,       DemoSceneDir()};
    // A file with the stages' columns merges as the others do.
    if (shard[0] == '1') args.insert(args.begin() + 1, "--timings");
    const auto part = RunInProcess(args);
    ASSERT_EQ(part.status, 0) << part.err;
    // Leaves out each CSV's header line.
    records += Lines(ReadFile(csv)).size() - 1;
    csvs.push_back(csv);
  }
  // The report has a line per scored picture and the CSVs a record per processed one, so this
  // holds as long as every demo picture has a ground truth. It also shows that the shards together
  // miss no picture.
  EXPECT_EQ(records, Lines(ReadFile(whole / "VP_Distance.txt")).size());

  std::vector<std::string> args = {"report", "--output", merged.path()};
  args.insert(args.end(), csvs.begin(), csvs.end());
  const auto report = RunInProcess(args);
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(LastLine(report.out), LastLine(unsharded.out));
  EXPECT_EQ(ReadFile(merged / "VP_Distance.txt"), ReadFile(whole / "VP_Distance.txt"));
  EXPECT_EQ(ReadFile(merged / "VP_Accuracy.png"), ReadFile(whole / "VP_Accuracy.png"));

  // The same picture in two CSVs would count twice: refused.
  const auto twice = RunInProcess({"report", "--output", merged.path(), csvs[0], csvs[0]});
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("occurs more than once"), std::string::npos) << twice.err;
}

TEST(BatchCommandTest, InspectWritesEachPicturesBitmapsIntoItsOwnFolder) {
  TempFolder pictures, output, inspect;
  testing::LinkDemoScene(pictures.path(), 1, "a");
  testing::LinkDemoScene(pictures.path(), 2, "b");
  const auto result = RunInProcess({"batch", "--jobs", "2", "--inspect", inspect.path(), "--output",
                                    output.path(), pictures.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  // The folder is named after the whole file name, extension included, as in a.bmp/original.bmp.
  for (const char* name : {"a.bmp", "b.bmp"}) {
    EXPECT_TRUE(std::filesystem::exists(inspect / (std::string(name) + "/VP mark.bmp"))) << name;
    EXPECT_TRUE(std::filesystem::exists(inspect / (std::string(name) + "/original.bmp"))) << name;
  }
  EXPECT_EQ(Lines(result.out).size(), 1u) << "only the mean on standard output: " << result.out;
}

}  // namespace
}  // namespace trellon::cli
