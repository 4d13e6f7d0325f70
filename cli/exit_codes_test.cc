// Runs the program itself: exit statuses, the usage message, and what goes to which stream.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <regex>

#include "cli/test_support.h"

namespace trellon::cli {
namespace {

using testing::DemoScene;
using testing::DemoSceneDir;
using testing::ReadFile;
using testing::TempFolder;

// The status stays -1 unless the run ended in a normal exit, and no case expects -1.
struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Makes an argument one literal word for the shell. Inside single quotes only the quote itself is
// special, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `environment`: assignments put before the program, "NAME=value ...".
ProgramResult RunProgram(const std::vector<std::string>& args, const TempFolder& scratch,
                         const std::string& program = TRELLON_CLI_PATH,
                         const std::string& environment = "") {
  // The assignments stay unquoted, since the shell would take a quoted one for the name of a
  // program. When there are none, the leading space has no effect.
  std::string command = environment + " " + Quoted(program);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  // Each stream gets its own file, so a test can tell where a message went. A second run with the
  // same scratch folder overwrites both files, which is why they are read before returning.
  command += " >" + Quoted(scratch / "stdout") + " 2>" + Quoted(scratch / "stderr") + " </dev/null";
  const int raw = std::system(command.c_str());
  ProgramResult result;
  // system() returns a wait status, not the exit code: an exit with 2 arrives as 512 on Linux, and
  // the macros unpack it.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = ReadFile(scratch / "stdout");
  result.err = ReadFile(scratch / "stderr");
  return result;
}

// The inputs are built once and shared by the suite's tests, while each test has its own scratch
// folder for the captured streams.
class ExitCodesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    namespace fs = std::filesystem;
    for (const char* sub : {"good", "mixed", "out"}) fs::create_directory(*folder_ / sub);
    testing::LinkDemoScene(*folder_ / "good", 1, "a");
    testing::LinkDemoScene(*folder_ / "good", 2, "b");
    // One readable picture beside one that is not, which makes a batch finish with status 3
    // instead of 0.
    testing::LinkDemoScene(*folder_ / "mixed", 1, "a");
    testing::WriteFile(*folder_ / "mixed/broken.bmp", "no bitmap");
    // An ordinary file used where a folder is needed, both as an input and as the parent of output
    // files. Creating something below it fails even for root, which a folder without write
    // permission would not ensure.
    testing::WriteFile(*folder_ / "not-a-folder", "");
    // The quote is opened and not closed, so the record has no end and the CSV cannot be parsed.
    testing::WriteFile(*folder_ / "bad.csv", "name,x\n\"open\n");
    // The size has to equal that of the frames written below. The writer completes the file when
    // it goes out of scope at the end of this function, before a test opens the clip.
    cv::VideoWriter writer(*folder_ / "clip.avi", cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           cv::Size(640, 480));
    const cv::Mat frame = cv::imread(DemoScene(1));
    for (int i = 0; i < 2; ++i) writer.write(frame);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Only joins the name to the shared folder; cases also use it for paths that must not exist.
  static std::string At(const std::string& name) { return *folder_ / name; }

  static TempFolder* folder_;
  TempFolder scratch_;
};

TempFolder* ExitCodesTest::folder_ = nullptr;

TEST_F(ExitCodesTest, EachFailureHasItsStatus) {
  // All cases write into this one folder, so what it holds after a case depends on the cases
  // before it; only statuses and streams are checked.
  const std::string out = At("out");
  // A CSV for `report`: a real batch's.
  ASSERT_EQ(
      RunProgram({"batch", "--output", out, "--csv", At("good.csv"), At("good")}, scratch_).status,
      0);
  // Where the usage shows: a usage error's goes to standard error, asked-for help to standard
  // output.
  enum Usage { kNone, kOnErr, kOnOut };
  // Statuses are plain numbers rather than the constants of exit_codes.h, so renumbering a
  // constant shows up here. Status 1 appears with and without a usage message: `estimate` with an
  // unreadable picture returns 1 but must not print the usage.
  const struct {
    std::vector<std::string> args;
    int status;
    Usage usage;
  } kCases[] = {
      {{}, 1, kOnErr},
      {{"frobnicate"}, 1, kOnErr},
      {{"help"}, 0, kOnOut},
      {{"--help"}, 0, kOnOut},
      {{"batch", "--help"}, 0, kOnOut},
      {{"help", "video"}, 0, kOnOut},
      {{"--version"}, 0, kNone},
      {{"estimate"}, 1, kOnErr},
      {{"estimate", "--bogus", At("good/a.bmp")}, 1, kOnErr},
      {{"estimate", "--csv", "--json", At("good/a.bmp")}, 1, kOnErr},
      {{"estimate", At("good/a.bmp")}, 0, kNone},
      {{"estimate", At("good/a.bmp"), At("good/none.bmp")}, 1, kNone},
      {{"batch"}, 1, kOnErr},
      {{"batch", "--jobs", "0", At("good")}, 1, kOnErr},
      {{"batch", "--shard", "3/3", At("good")}, 1, kOnErr},
      {{"batch", At("good"), At("mixed")}, 1, kOnErr},
      {{"batch", "--output", out, At("no-such-folder")}, 2, kNone},
      {{"batch", "--output", out, At("not-a-folder")}, 2, kNone},
      {{"batch", "--output", out, At("mixed")}, 3, kNone},
      {{"batch", "--output", At("not-a-folder"), At("good")}, 4, kNone},
      {{"batch", "--output", out, "--csv", At("not-a-folder/x.csv"), At("good")}, 4, kNone},
      {{"batch", "--output", out, At("good")}, 0, kNone},
      {{"report"}, 1, kOnErr},
      {{"report", "--output", out, At("missing.csv")}, 2, kNone},
      {{"report", "--output", out, At("bad.csv")}, 2, kNone},
      {{"report", "--output", out, At("good.csv")}, 0, kNone},
      {{"video"}, 1, kOnErr},
      {{"video", At("missing.avi")}, 2, kNone},
      {{"video", At("bad.csv")}, 2, kNone},
      {{"video", "--out", At("not-a-folder/x.avi"), At("clip.avi")}, 4, kNone},
      {{"video", At("clip.avi")}, 0, kNone},
  };
  for (const auto& c : kCases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    // The checks below are EXPECTs, so one failing case does not hide the ones after it; the
    // message repeats the arguments to tell them apart.
    const ProgramResult result = RunProgram(c.args, scratch_);
    EXPECT_EQ(result.status, c.status) << "trellon-cli" << shown << "\n" << result.err;
    // Compares two truth values, so the usage must appear where the case says and be absent
    // everywhere else. For kOnErr, standard output must not contain it either.
    EXPECT_EQ(result.err.find("usage:") != std::string::npos, c.usage == kOnErr)
        << "trellon-cli" << shown << "\n"
        << result.err;
    EXPECT_EQ(result.out.find("usage:") != std::string::npos, c.usage == kOnOut)
        << "trellon-cli" << shown << "\n"
        << result.out;
  }
}

TEST_F(ExitCodesTest, OnlyTheVideoCommandLoadsOpenCvsVideoLibrary) {
  // The loader names every library it loads on standard error.
  const auto loads = [&](const std::vector<std::string>& args, const std::string& program) {
    const ProgramResult result = RunProgram(args, scratch_, program, "LD_DEBUG=libs");
    // Shows that the loader's listing was really captured. Without it, an empty listing would make
    // the two EXPECT_FALSE checks below pass for nothing.
    EXPECT_NE(result.err.find("libopencv_core"), std::string::npos) << result.err;
    return result.err.find("libopencv_videoio") != std::string::npos;
  };
  EXPECT_FALSE(loads({"--version"}, TRELLON_CLI_PATH));
  EXPECT_FALSE(loads({"estimate", At("good/a.bmp")}, TRELLON_CLI_PATH));
  EXPECT_TRUE(loads({"video", At("clip.avi")}, TRELLON_CLI_PATH));

  // A program without its video module still estimates pictures, and names what it missed.
  const std::filesystem::path folder = scratch_ / "alone";
  // Only the executable is copied, so the folder has no trellon-video.so beside it, which is where
  // the expected message says the program looked.
  const std::string alone = folder / "trellon-cli";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(TRELLON_CLI_PATH, alone);
  EXPECT_EQ(RunProgram({"estimate", At("good/a.bmp")}, scratch_, alone).status, 0);
  const ProgramResult video = RunProgram({"video", At("clip.avi")}, scratch_, alone);
  // The same status as for a video that cannot be opened, not the one for a usage error.
  EXPECT_EQ(video.status, 2);
  EXPECT_NE(video.err.find("trellon-cli video: cannot read videos: no video module at " +
                           (folder / "trellon-video.so").string()),
            std::string::npos)
      << video.err;
  EXPECT_EQ(video.out, "");
}

TEST_F(ExitCodesTest, BatchPrintsOnlyTheMeanAndNoProgressWhenNotOnATerminal) {
  // RunProgram sends both streams to files, so neither is a terminal here.
  const ProgramResult result = RunProgram({"batch", "--output", At("out"), At("good")}, scratch_);
  ASSERT_EQ(result.status, 0) << result.err;
  // The whole of standard output must be one number with two decimals and a line end, such as
  // "0.04", so a script can read it directly.
  EXPECT_TRUE(std::regex_match(result.out, std::regex(R"(\d+\.\d\d\n)"))) << result.out;
  // A carriage return would be the sign of a progress line being redrawn in place.
  EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("report: " + At("out") + "/VP_Distance.txt"), std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace trellon::cli
