// The --html page of batch, report and compare as the command line writes it: named among the
// written files, atomic, its write failure named with the cause, and its options checked.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/test_support.h"

namespace trellon::cli {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Wrapping the number in its markup keeps a search from hitting the same digits elsewhere on the
// page, such as in a single picture's figures.
std::string MeanShown(const std::string& mean) {
  return "<span class=\"mean\">" + mean + "</span>";
}

// Runs a batch over the 24 demo scenes and holds the page against what the same run printed, then
// checks the output folder for leftovers.
TEST(HtmlPageTest, BatchWritesThePageAmongItsFilesWithTheMeanItPrints) {
  TempFolder output;
  const std::string page = output / "page.html";
  const auto result = RunInProcess({"batch", "--output", output.path(), "--html", page,
                                    "--html-thumb", "100", testing::DemoSceneDir()});
  ASSERT_EQ(result.status, 0) << result.err;
  // The newline on both sides means the page is named on a line of its own, after at least one
  // other line.
  EXPECT_NE(result.err.find("\nhtml: " + page + "\n"), std::string::npos) << result.err;
  const std::string html = ReadFile(page);
  // The last line of standard output is the mean. It is compared as text, so page and console must
  // also round it alike.
  EXPECT_NE(html.find(MeanShown(Lines(result.out).back())), std::string::npos);
  // The class is left without its closing quote, so figures that carry further classes after
  // "item" are counted as well.
  EXPECT_EQ(Count(html, "<figure class=\"item"), 24u);
  EXPECT_EQ(Count(html, "<img src=\"data:image/jpeg;base64,"), 24u);
  // The scenes are 640 x 480, so a width of 100 gives a height of 100 * 480 / 640 = 75.
  EXPECT_EQ(Count(html, " width=\"100\" height=\"75\" alt=\"\">"), 24u);
  // Written to a temporary name and renamed: nothing else is left in the folder.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(output.path())) {
    files.push_back(entry.path().filename().string());
  }
  // A directory iterator returns entries in no fixed order, so the names are sorted before the
  // exact comparison.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"VP_Accuracy.png", "VP_Distance.txt", "page.html"}));
}

// A page that cannot be written is named with its cause; the other files and the mean stand.
TEST(HtmlPageTest, APageThatCannotBeWrittenIsNamedWithItsCause) {
  // A regular file stands where the page's folder would have to be, so the write fails with "Not a
  // directory" whatever rights the user running the test has.
  TempFolder output;
  testing::WriteFile(output / "file", "in the way");
  const std::string page = output / "file/page.html";
  const std::string expected = "cannot write " + page + ": Not a directory";

  const auto batch =
      RunInProcess({"batch", "--output", output.path(), "--html", page, testing::DemoSceneDir()});
  EXPECT_EQ(batch.status, 4);
  EXPECT_NE(batch.err.find(expected), std::string::npos) << batch.err;
  // The mean still ends standard output, so a failed page costs the caller only the page and the
  // exit status.
  EXPECT_EQ(Lines(batch.out).back(), "4.05");
  EXPECT_TRUE(std::filesystem::exists(output / "VP_Distance.txt"));

  const auto compare =
      RunInProcess({"compare", "--methods", "edges", "--html", page, testing::DemoSceneDir()});
  EXPECT_EQ(compare.status, 4);
  EXPECT_NE(compare.err.find(expected), std::string::npos) << compare.err;
  EXPECT_EQ(Lines(compare.out).size(), 3u) << "the table is still printed";
}

TEST(HtmlPageTest, RefusesBadPageOptions) {
  const std::string folder = testing::DemoSceneDir();
  // Each case breaks one rule: a page option without --html, an empty path, or a width that is no
  // number or just outside the range, where 15 and 2049 are the nearest refused values.
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"batch", "--html-thumb", "100", folder}, "--html-thumb needs --html"},
      {{"batch", "--html", "p.html", "--html-thumb", "15", folder},
       "--html-thumb needs a whole number from 16 to 2048"},
      {{"batch", "--html", "p.html", "--html-thumb", "2049", folder},
       "--html-thumb needs a whole number from 16 to 2048"},
      {{"compare", "--html", "p.html", "--html-thumb", "wide", folder},
       "--html-thumb needs a whole number from 16 to 2048"},
      {{"batch", "--html", "", folder}, "--html needs a non-empty value"},
      {{"report", "--pictures", folder, "a.csv"}, "--pictures needs --html"},
  };
  for (const auto& c : cases) {
    const auto result = RunInProcess(c.args);
    EXPECT_EQ(result.status, 1) << c.args[0] << " " << c.args[1];
    // The colon before and the newline after tie the reason to the end of its line, so a longer or
    // reworded message fails.
    EXPECT_NE(result.err.find(": " + c.reason + "\n"), std::string::npos) << result.err;
  }
}

// The shards' records give the one page a whole batch gives; a picture gone since shows as a grey
// box with its name.
TEST(HtmlPageTest, ReportBuildsThePageFromTheShardsRecordsAndThePicturesTheyName) {
  TempFolder pictures, output;
  for (int i = 1; i <= 4; ++i) testing::LinkDemoScene(pictures.path(), i, "p" + std::to_string(i));
  // The first character of the shard names its CSV: "0/2" writes s0.csv and "1/2" writes s1.csv.
  for (const char* shard : {"0/2", "1/2"}) {
    const auto batch =
        RunInProcess({"batch", "--shard", shard, "--output", output.path(), "--csv",
                      output / (std::string("s") + shard[0] + ".csv"), pictures.path()});
    ASSERT_EQ(batch.status, 0) << batch.err;
  }
  // This reference run has to come before p3.bmp is removed, so that its mean covers all four
  // pictures. The report must still reach that mean from the records alone.
  const auto whole = RunInProcess({"batch", "--output", output.path(), pictures.path()});
  std::filesystem::remove(pictures / "p3.bmp");

  const std::string page = output / "merged.html";
  const auto report =
      RunInProcess({"report", "--output", output.path(), "--html", page, "--pictures",
                    pictures.path(), output / "s0.csv", output / "s1.csv"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.err.find("\nhtml: " + page + "\n"), std::string::npos) << report.err;
  EXPECT_EQ(Lines(report.out).back(), Lines(whole.out).back());
  const std::string html = ReadFile(page);
  EXPECT_NE(html.find(MeanShown(Lines(whole.out).back())), std::string::npos);
  EXPECT_EQ(Count(html, "<img src=\"data:image/jpeg;base64,"), 3u);
  // No --html-thumb is given, so the default width of 240 applies, and the box keeps the room of a
  // 640 x 480 picture: 240 * 480 / 640 = 180.
  EXPECT_NE(html.find("<div class=\"missing\" style=\"width:240px;height:180px\"><span "
                      "class=\"name\">p3.bmp</span><span>picture: no such file</span></div>"),
            std::string::npos);
  // The angle brackets limit the match to text between tags, so a name inside an attribute does
  // not count.
  for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp"}) {
    EXPECT_EQ(Count(html, std::string(">") + name + "<"), 1u) << name;
  }
}

TEST(HtmlPageTest, CompareWritesOneRowAPictureWithEachMethodsThumbnail) {
  TempFolder output;
  const std::string page = output / "compare.html";
  const auto result = RunInProcess({"compare", "--methods", "edges,texture", "--html", page,
                                    "--html-thumb", "64", testing::DemoSceneDir()});
  ASSERT_EQ(result.status, 0) << result.err;
  // Unlike in the batch test no newline is asked for in front, so this may be the first line of
  // standard error.
  EXPECT_NE(result.err.find("html: " + page), std::string::npos) << result.err;
  const std::string html = ReadFile(page);
  EXPECT_EQ(Count(html, "<tr class=\"item\""), 24u);
  // Two methods over 24 pictures make 48 thumbnails, each 64 * 480 / 640 = 48 high.
  EXPECT_EQ(Count(html, " width=\"64\" height=\"48\" alt=\"\">"), 48u);
  EXPECT_NE(html.find("<h2>" + testing::DemoSceneDir() + "</h2>"), std::string::npos);
}

}  // namespace
}  // namespace trellon::cli
