// File names are bytes: a name that is not UTF-8, holds a line end or a terminal's escape, or
// starts like a spreadsheet formula goes through every command's output intact and harmless.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/test_support.h"
#include "evaluation/csv.h"

namespace trellon::cli {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The names, as the folder holds them and as a message or the plain-text output shows them.
const struct {
  std::string name;
  std::string shown;
} kNames[] = {
    {"caf\xE9", "caf\\xe9"},                                // Latin-1, not UTF-8
    {"forged\n1 2 3.00 real", "forged\\x0a1 2 3.00 real"},  // would forge a line of results
    {"\x1B]0;owned\x07\x1B[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
    {"=HYPERLINK(\"x\")", "=HYPERLINK(\"x\")"},
    {"gr\xC3\xBCn", "gr\xC3\xBCn"},  // UTF-8 text stays as it is
};

TEST(FileNamesTest, EstimatePrintsOneEscapedLineAPictureAndNamesTheUnreadableSo) {
  const TempFolder folder;
  std::vector<std::string> args = {"estimate", "--"};
  for (const auto& n : kNames) {
    std::filesystem::create_symlink(testing::DemoScene(1), folder / (n.name + ".bmp"));
    args.push_back(folder / (n.name + ".bmp"));
  }
  const auto text = RunInProcess(args);
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), std::size(kNames)) << text.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string ending = " " + (folder / (kNames[i].shown + ".bmp"));
    EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), ending.size())), ending);
  }

  const auto missing = RunInProcess({"estimate", folder / "gone\n\x1B[2J.bmp"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "trellon-cli estimate: cannot read picture " +
                             (folder / "gone\\x0a\\x1b[2J.bmp") + ": no such file\n");
}

// Every warning is one line, whatever a name it holds (here one nobody escaped before).
TEST(FileNamesTest, AWarningNamingAFolderIsOneLine) {
  const TempFolder output;
  const auto result =
      RunInProcess({"batch", "--output", output.path(), output / "gone\n\x1B[2Jfolder"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "trellon-cli batch: cannot list the folder " +
                            (output / "gone\\x0a\\x1b[2Jfolder") + "\n");
}

// batch writes the names exactly (CSV: a formula quoted; JSON: bytes that are not UTF-8 as
// surrogate escapes), and report reads its CSV back to the same names, finding every picture.
TEST(FileNamesTest, BatchRecordsEveryNameExactlyAndReportFindsThePicturesByThem) {
  const TempFolder pictures, output;
  for (const auto& n : kNames) testing::LinkDemoScene(pictures.path(), 1, n.name);
  const auto batch = RunInProcess({"batch", "--output", output.path(), "--csv", output / "run.csv",
                                   "--json", output / "run.json", pictures.path()});
  ASSERT_EQ(batch.status, 0) << batch.err;

  const std::string csv = ReadFile(output / "run.csv");
  EXPECT_EQ(Count(csv, "\n\"'=HYPERLINK(\"\"x\"\").bmp\",640,480,"), 1u) << csv;
  const std::string json = ReadFile(output / "run.json");
  EXPECT_EQ(Count(json, "{\"name\":\"caf\\udce9.bmp\","), 1u) << json;
  EXPECT_EQ(Count(json, "{\"name\":\"forged\\u000a1 2 3.00 real.bmp\","), 1u) << json;
  EXPECT_EQ(Count(json, "{\"name\":\"gr\xC3\xBCn.bmp\","), 1u) << json;

  const auto report =
      RunInProcess({"report", "--output", output / "merged", "--html", output / "page.html",
                    "--pictures", pictures.path(), output / "run.csv"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(Lines(report.out).back(), Lines(batch.out).back());
  EXPECT_EQ(ReadFile(output / "merged/VP_Distance.txt"), ReadFile(output / "VP_Distance.txt"));
  const std::string page = ReadFile(output / "page.html");
  EXPECT_EQ(Count(page, "src=\"data:image/jpeg;base64,"), std::size(kNames)) << "all found";

  // Scored as anyone's predictions, the batch's CSV gives back the batch's report.
  const auto score = RunInProcess(
      {"score", "--output", output / "scored", "--pictures", pictures.path(), output / "run.csv"});
  ASSERT_EQ(score.status, 0) << score.err;
  EXPECT_EQ(Lines(score.out).back(), Lines(batch.out).back());
  EXPECT_EQ(ReadFile(output / "scored/VP_Distance.txt"), ReadFile(output / "VP_Distance.txt"));
}

}  // namespace
}  // namespace trellon::cli
