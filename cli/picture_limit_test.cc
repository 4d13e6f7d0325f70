// Pictures too large to estimate among good ones: the pixel limit and its --max-pixels option in
// batch, estimate and compare. Each bomb is a tiny file whose header declares a huge picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "cli/test_support.h"
#include "evaluation/csv.h"
#include "testing/picture_bombs.h"

namespace trellon::cli {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;

// One case of the tests below. Empty `bytes` means the refused picture is an ordinary demo scene,
// and then `options` has to lower the limit below that scene's size for it to be refused.
struct Bomb {
  const char* what;
  std::vector<uint8_t> bytes;
  std::vector<std::string> options;  // besides the command's own
  // Searched for right after "cannot read picture <path>: ", so it may be just the beginning of
  // the message's reason.
  std::string reason;
};

std::vector<Bomb> Bombs() {
  // The declared sizes are 600, 240 and 256 million pixels. The last case sits close to its limit
  // instead: 640 x 480 is 307,200 pixels, just over 300,000. The PNG has to stay first and without
  // options, since the estimate and compare test takes element 0 and passes no options of its own.
  return {
      {"PNG", trellon::testing::PngDeclaring(30000, 20000), {}, "too large: 30000 x 20000"},
      {"BMP", trellon::testing::BmpDeclaring(20000, 12000), {}, "too large: 20000 x 12000"},
      {"JPEG", trellon::testing::JpegDeclaring(16000, 16000), {}, "too large: 16000 x 16000"},
      {"a scene above a lowered limit", {}, {"--max-pixels", "300000"}, "too large: 640 x 480"},
  };
}

// Three demo scenes with ground truth, and the bomb (with a ground truth too) between them; for a
// case without bytes the bomb is a fourth scene.
std::string MakeFolder(const TempFolder& folder, const Bomb& bomb) {
  testing::LinkDemoScene(folder.path(), 1, "a");
  testing::LinkDemoScene(folder.path(), 2, "b");
  testing::LinkDemoScene(folder.path(), 3, "d");
  if (bomb.bytes.empty()) {
    testing::LinkDemoScene(folder.path(), 4, "c");
  } else {
    // The name ends in .bmp whatever the format, since OpenCV picks the decoder by a file's
    // contents. The letter c puts the bomb between b and d in name order, so good pictures lie on
    // both sides of it.
    trellon::testing::WriteBytes(folder / "c.bmp", bomb.bytes);
    testing::WriteFile(folder / "c.txt", "a\nb\nc\nd\n320 240\n");
  }
  return folder / "c.bmp";
}

TEST(PictureLimitTest, ABatchNamesTheBombScoresTheOthersAndWritesEveryFile) {
  for (const Bomb& bomb : Bombs()) {
    TempFolder pictures, output;
    const std::string bombPath = MakeFolder(pictures, bomb);
    // Options are set in the lowered-limit case alone, where the limit applies to all four
    // pictures and not just to c.bmp.
    const bool lowered = !bomb.options.empty();
    std::vector<std::string> args = {"batch",
                                     "--jobs",
                                     "2",
                                     "--output",
                                     output.path(),
                                     "--csv",
                                     output / "run.csv",
                                     "--json",
                                     output / "run.json",
                                     "--html",
                                     output / "page.html",
                                     "--plot-normalised",
                                     output / "normalised.png"};
    args.insert(args.end(), bomb.options.begin(), bomb.options.end());
    args.push_back(pictures.path());
    const auto result = RunInProcess(args);

    // Status 3 is expected both when one picture of four fails and when all four do.
    EXPECT_EQ(result.status, 3) << bomb.what << "\n" << result.err;
    EXPECT_NE(result.err.find("cannot read picture " + bombPath + ": " + bomb.reason),
              std::string::npos)
        << bomb.what << "\n"
        << result.err;
    // All six files must exist even when nothing was scored. The two VP_ files have no option of
    // their own in the arguments; they go to the --output folder.
    for (const char* file : {"run.csv", "run.json", "page.html", "normalised.png",
                             "VP_Distance.txt", "VP_Accuracy.png"}) {
      EXPECT_TRUE(fs::is_regular_file(output / file)) << bomb.what << ": " << file;
    }
    // A lowered limit refuses every scene; otherwise the three scenes are scored.
    const size_t scored = lowered ? 0 : 3;
    // That is "3 processed, 3 scored, 1 unreadable" for a bomb, and "0 processed, 0 scored, 4
    // unreadable" under the lowered limit.
    EXPECT_NE(result.err.find("pictures: " + std::to_string(scored) + " processed, " +
                              std::to_string(scored) + " scored, " + std::to_string(4 - scored) +
                              " unreadable"),
              std::string::npos)
        << bomb.what << "\n"
        << result.err;
    std::vector<CsvRow> rows;
    std::string error;
    ASSERT_TRUE(ParseCsv(ReadFile(output / "run.csv"), &rows, &error)) << error;
    // The header plus a row for each scored picture: 4 rows with a bomb, 1 under the lowered
    // limit, where the loop below has nothing to check. An unreadable picture gets no row.
    ASSERT_EQ(rows.size(), 1 + scored) << bomb.what;
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_NE(rows[i][9], "") << "scored";
  }
}

TEST(PictureLimitTest, EstimateAndCompareGoOnPastTheBomb) {
  // A copy, because the vector that `Bombs` returns is gone after this statement.
  const Bomb bomb = Bombs()[0];
  TempFolder pictures;
  const std::string bombPath = MakeFolder(pictures, bomb);

  const auto estimate =
      RunInProcess({"estimate", pictures / "a.bmp", bombPath, pictures / "b.bmp"});
  // One unreadable picture makes estimate end with 1, where batch ends with 3 and compare, below,
  // with 0.
  EXPECT_EQ(estimate.status, 1);
  const std::vector<std::string> lines = Lines(estimate.out);
  // Has to stop the test on a mismatch, because `lines[1]` is read next.
  ASSERT_EQ(lines.size(), 2u) << estimate.out;
  EXPECT_NE(lines[1].find("b.bmp"), std::string::npos) << "the picture after the bomb";
  EXPECT_NE(estimate.err.find("cannot read picture " + bombPath + ": " + bomb.reason),
            std::string::npos)
      << estimate.err;

  const auto compare = RunInProcess({"compare", "--methods", "edges", pictures.path()});
  EXPECT_EQ(compare.status, 0) << compare.err;
  // The 3 counts the scenes left without the bomb, which shows up on standard error alone.
  EXPECT_NE(compare.out.find("| edges | 3 |"), std::string::npos) << compare.out;
  EXPECT_NE(compare.err.find(bomb.reason), std::string::npos) << compare.err;
}

// The program's standard error holds its own lines alone: OpenCV's decoders write lines of their
// own ("imread_('cut.bmp'): can't read data: ...") about a file cut short.
TEST(PictureLimitTest, OpenCvsOwnLinesStayOffStandardError) {
  // Runs the real program, because `main` and not `RunCli` silences the decoders, and the shell's
  // redirection catches whatever a library writes straight to descriptor 2.
  TempFolder folder;
  cv::Mat scene(48, 64, CV_8UC3, cv::Scalar(90, 120, 150));
  std::vector<uint8_t> bmp;
  ASSERT_TRUE(cv::imencode(".bmp", scene, bmp));
  // The pixels take 64 x 48 x 3 = 9,216 bytes after a short header, so half the file keeps the
  // header whole and breaks off among the pixel rows.
  bmp.resize(bmp.size() / 2);
  trellon::testing::WriteBytes(folder / "cut.bmp", bmp);
  const std::string errPath = folder / "stderr";
  const std::string command = std::string("'") + TRELLON_CLI_PATH + "' estimate '" +
                              (folder / "cut.bmp") + "' '" + (folder / "missing.bmp") +
                              "' > /dev/null 2> '" + errPath + "'";
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  // Compared as a whole, so a single extra line from a decoder fails the test. The two messages
  // come in the order of the arguments.
  EXPECT_EQ(ReadFile(errPath),
            "trellon-cli estimate: cannot read picture " + (folder / "cut.bmp") +
                ": not a picture that can be decoded (cut off, damaged, or another kind of file)\n"
                "trellon-cli estimate: cannot read picture " +
                (folder / "missing.bmp") + ": no such file\n");
}

TEST(PictureLimitTest, TheLimitMustBeAWholeNumberOfAtLeastOne) {
  for (const char* command : {"estimate", "batch", "compare", "video"}) {
    // "1e8" must be refused as a whole and not read as 1 up to the letter; the empty value must be
    // refused too, not taken as a missing option.
    for (const char* value : {"0", "-5", "1e8", "many", ""}) {
      const auto result = RunInProcess({command, "--max-pixels", value, "x"});
      EXPECT_EQ(result.status, 1) << command << " " << value;
      EXPECT_NE(result.err.find("--max-pixels needs a whole number of at least 1"),
                std::string::npos)
          << command << " " << value << ": " << result.err;
    }
  }
}

}  // namespace
}  // namespace trellon::cli
