/*
 * Drives the whole tool inside the test process through RunScenesTool and judges it by exit
 * status, captured messages and the files left in a temporary folder. Expected vanishing points
 * come from RandomSceneLayout, called with the seed and size given to the tool. Other tests
 * compare runs with one another instead of with stored pictures, so a change in how scenes look
 * does not by itself call for new reference files.
 */
#include "tools/scenes_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "testing/temp_folder.h"
#include "tools/scene_layout.h"

namespace trellon::scenes {
namespace {

namespace fs = std::filesystem;

using TemporaryFolder = trellon::testing::TempFolder;

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun RunTool(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = RunScenesTool(arguments, out, err);
  return {status, out.str(), err.str()};
}

// Reads bytes untouched, for exact comparison. A missing file reads as empty text, so comparing
// two files means something only once their runs are known to have succeeded.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// The newline that ends the last line adds no extra entry, while empty header lines do count, so a
// complete text file gives exactly five.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ScenesToolTest, WritesPicturesAndVanishingPointsForEachScene) {
  TemporaryFolder folder;
  const fs::path out = folder.path() / "new" / "nested";  // created on the way
  const ToolRun run = RunTool({"--count", "3", "--width", "96", "--height", "64", "--seed", "42",
                               "--prefix", "walk", out.string()});
  ASSERT_EQ(run.status, kScenesOk) << run.err;
  // Three pictures were asked for, so a fourth would mean the loop ran too far.
  EXPECT_FALSE(fs::exists(out / "walk_004.bmp"));
  for (int number = 1; number <= 3; ++number) {
    const std::string name = SceneName("walk", number, 3);
    // Loading unchanged keeps the stored channels and depth; the default mode would turn a grey
    // file into three channels and hide the mistake.
    const cv::Mat picture = cv::imread((out / (name + ".bmp")).string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(picture.empty()) << name;
    EXPECT_EQ(picture.type(), CV_8UC3) << name;
    EXPECT_EQ(picture.size(), cv::Size(96, 64)) << name;

    const std::vector<std::string> lines = ReadLines(out / (name + ".txt"));
    ASSERT_EQ(lines.size(), 5u) << name;
    int x = -1, y = -1;
    char rest = 0;
    // The trailing %c is a trap: two conversions mean that nothing follows the second number,
    // while any extra character would make it three.
    ASSERT_EQ(std::sscanf(lines[4].c_str(), "%d %d%c", &x, &y, &rest), 2) << lines[4];
    // File names count from 1 but layouts from 0, so walk_001 belongs to layout 0.
    const cv::Point2d exact = RandomSceneLayout(42, number - 1, 96, 64).VanishingPoint();
    EXPECT_EQ(x, std::lround(exact.x)) << name;
    EXPECT_EQ(y, std::lround(exact.y)) << name;
    EXPECT_GT(x, 0) << name;
    EXPECT_GT(y, 0) << name;
    EXPECT_LT(x, 96) << name;
    EXPECT_LT(y, 64) << name;
  }
}

// Runs a and b share a seed but ask for two and three pictures, so equal files show both that the
// seed repeats and that the count has no influence. Run c changes only the seed.
TEST(ScenesToolTest, SeedFixesEveryByteAndPicturesDoNotDependOnTheCount) {
  TemporaryFolder folder;
  const std::vector<std::string> size = {"--width", "80", "--height", "60"};
  auto run = [&](const std::string& seed, const std::string& count, const std::string& sub) {
    std::vector<std::string> arguments = size;
    arguments.insert(arguments.end(),
                     {"--seed", seed, "--count", count, (folder.path() / sub).string()});
    // A failed ASSERT leaves only this lambda, not the test, and it needs the lambda to return
    // nothing.
    ASSERT_EQ(RunTool(arguments).status, kScenesOk);
  };
  run("9", "2", "a");
  run("9", "3", "b");
  run("10", "2", "c");
  for (const char* file : {"scene_001.bmp", "scene_001.txt", "scene_002.bmp", "scene_002.txt"}) {
    EXPECT_EQ(ReadFile(folder.path() / "a" / file), ReadFile(folder.path() / "b" / file)) << file;
  }
  EXPECT_NE(ReadFile(folder.path() / "a" / "scene_001.bmp"),
            ReadFile(folder.path() / "c" / "scene_001.bmp"));
  // Guards against the picture's number being ignored, which the comparisons between runs would
  // not notice.
  EXPECT_NE(ReadFile(folder.path() / "a" / "scene_001.bmp"),
            ReadFile(folder.path() / "a" / "scene_002.bmp"));
}

// Both runs use the default seed and size, so they show the same scene and differ only in blur.
TEST(ScenesToolTest, BlurSoftensThePictureAndKeepsItsVanishingPoint) {
  TemporaryFolder folder;
  const fs::path sharp = folder.path() / "sharp", soft = folder.path() / "soft";
  ASSERT_EQ(RunTool({"--count", "1", sharp.string()}).status, kScenesOk);
  ASSERT_EQ(RunTool({"--count", "1", "--blur", "6", soft.string()}).status, kScenesOk);
  // at() throws when the line is missing, which fails the test instead of reading past the end.
  EXPECT_EQ(ReadLines(sharp / "scene_001.txt").at(4), ReadLines(soft / "scene_001.txt").at(4));
  // Blur shows as weaker edges; the sensor noise, added after the blur, is smoothed away first.
  const auto roughness = [](const fs::path& path) {
    cv::Mat gray = cv::imread(path.string(), cv::IMREAD_GRAYSCALE), dx;
    cv::GaussianBlur(gray, gray, cv::Size(0, 0), 2.0);
    cv::Sobel(gray, dx, CV_32F, 1, 0);
    // Sums the absolute horizontal gradient over the picture. The sums can be compared directly
    // because both pictures have the same size.
    return cv::norm(dx, cv::NORM_L1);
  };
  EXPECT_LT(roughness(soft / "scene_001.bmp"), 0.5 * roughness(sharp / "scene_001.bmp"));
}

// The cases cover a missing OUTDIR, values just outside or far outside a range, trailing letters,
// a seed too large for 64 bits, an unknown option, an option with no value after it and a second
// OUTDIR. None of them gets as far as creating a folder.
TEST(ScenesToolTest, BadArgumentsPrintTheUsageAndExitWithOne) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--count", "0", "out"},
      {"--count", "-3", "out"},
      {"--count", "12x", "out"},
      {"--width", "10", "out"},
      {"--height", "99999", "out"},
      {"--seed", "abc", "out"},
      {"--seed", "99999999999999999999999", "out"},
      {"--prefix", "a/b", "out"},
      {"--prefix", "", "out"},
      {"--blur", "-1", "out"},
      {"--blur", "65", "out"},
      {"--blur", "nan", "out"},
      {"--colour", "red", "out"},
      {"out", "--count"},
      {"one", "two"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    std::string shown;
    // The quotes make empty arguments visible in a failure message.
    for (const std::string& argument : arguments) shown += "'" + argument + "' ";
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.status, kScenesUsage) << shown;
    EXPECT_NE(run.err.find("usage: trellon-scenes"), std::string::npos) << shown << run.err;
    // The usage must start right after the first newline, so the reason takes exactly one line and
    // may not itself contain the word "usage".
    EXPECT_EQ(run.err.find("usage"), run.err.find('\n') + 1) << "a reason comes first: " << run.err;
  }
  // Asked for, the same text goes to the normal output with status 0, and no OUTDIR is needed.
  const ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.status, kScenesOk);
  EXPECT_NE(help.out.find("usage: trellon-scenes"), std::string::npos);
}

// The obstacles are files and folders in the way rather than permission bits, which would not stop
// a test run as root.
TEST(ScenesToolTest, OutputThatCannotBeWrittenExitsWithTwo) {
  TemporaryFolder folder;
  const fs::path file = folder.path() / "plain_file";
  std::ofstream(file) << "not a folder";
  // A folder standing where a picture or a text file must go.
  fs::create_directories(folder.path() / "taken_bmp" / "scene_001.bmp");
  // Here the bitmap can be written and only the text file is blocked, which reaches the second
  // failure in WriteScene.
  fs::create_directories(folder.path() / "taken_txt" / "scene_001.txt");
  // The first two cases fail while the folder is being created, the last two while the first scene
  // is being written. `named` is the part of the path that the message must contain.
  const struct {
    fs::path out;
    std::string named;
  } cases[] = {
      {file, file.string()},
      {file / "below", (file / "below").string()},
      {folder.path() / "taken_bmp", "scene_001.bmp"},
      {folder.path() / "taken_txt", "scene_001.txt"},
  };
  for (const auto& c : cases) {
    const ToolRun run =
        RunTool({"--count", "2", "--width", "64", "--height", "48", c.out.string()});
    EXPECT_EQ(run.status, kScenesCannotWrite) << c.out;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
}

TEST(ScenesToolTest, AWalkStartsAtTheFirstSceneAndMovesItsPointALittleEachFrame) {
  TemporaryFolder folder;
  const fs::path scenes = folder.path() / "scenes", walk = folder.path() / "walk";
  const std::vector<std::string> size = {"--width", "96", "--height", "64", "--seed", "9"};
  std::vector<std::string> one = size, frames = size;
  one.insert(one.end(), {"--count", "1", scenes.string()});
  frames.insert(frames.end(), {"--count", "30", "--walk", walk.string()});
  ASSERT_EQ(RunTool(one).status, kScenesOk);
  ASSERT_EQ(RunTool(frames).status, kScenesOk);
  // At frame 0 both sines and the step forward are zero and the noise index is unchanged, so the
  // walk must open with exactly the plain scene.
  EXPECT_EQ(ReadFile(walk / "scene_001.bmp"), ReadFile(scenes / "scene_001.bmp"));
  EXPECT_NE(ReadFile(walk / "scene_002.bmp"), ReadFile(walk / "scene_001.bmp"));
  double travelled = 0;
  cv::Point2d previous;
  // Thirty frames span two full bobs of 14 frames and a quarter of the 120-frame turn.
  for (int number = 1; number <= 30; ++number) {
    const std::vector<std::string> lines =
        ReadLines(walk / (SceneName("scene", number, 30) + ".txt"));
    ASSERT_EQ(lines.size(), 5u);
    std::istringstream in(lines[4]);
    cv::Point2d point;
    in >> point.x >> point.y;
    EXPECT_TRUE(point.x >= 0 && point.x < 96 && point.y >= 0 && point.y < 64) << number;
    if (number > 1) {
      // The bob moves the point at most about a pixel a frame at this size, the turn less.
      EXPECT_LE(cv::norm(point - previous), 2.0) << number;
      travelled += cv::norm(point - previous);
    }
    previous = point;
  }
  // Keeps the walk from passing by standing still, since the limit per frame alone would accept a
  // point that never moves.
  EXPECT_GT(travelled, 3.0);
}

// 999 and 1000 pictures lie on either side of the change, and number 7 shows that the count
// decides the width.
TEST(ScenesToolTest, NamesGrowADigitPastNineHundredNinetyNine) {
  EXPECT_EQ(SceneName("scene", 1, 24), "scene_001");
  EXPECT_EQ(SceneName("scene", 999, 999), "scene_999");
  EXPECT_EQ(SceneName("scene", 7, 1000), "scene_0007");
}

}  // namespace
}  // namespace trellon::scenes
