// A picture that runs the program out of memory is that picture's failure: the program, run with
// its address space capped, names it and goes on with the others, and every result file is
// written. The cap is set in the child alone (setrlimit between fork and exec). The batch keeps
// OpenCV's own thread pool to one thread; a program that lets OpenCV start its pool of threads
// under such a cap is ended by the pool when there is no room left for a thread's stack.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <string>
#include <vector>

#include "cli/test_support.h"
#include "evaluation/csv.h"

namespace trellon::cli {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::TempFolder;

// Enough for the program and a 640 x 480 scene (about 300 MB at most); the 6000 x 4500 picture
// (27 megapixels, under the pixel limit) needs about 950 MB.
constexpr rlim_t kAddressSpace = rlim_t{640} << 20;
constexpr int kBigWidth = 6000, kBigHeight = 4500;

struct CappedRun {
  int status = -1;  // the exit status; -1 when a signal ended it
  std::string out, err;
};

CappedRun RunCapped(std::vector<std::string> args, const std::string& folder) {
  args.insert(args.begin(), TRELLON_CLI_PATH);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string outPath = folder + "/stdout", errPath = folder + "/stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit cap{kAddressSpace, kAddressSpace};
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (setrlimit(RLIMIT_AS, &cap) != 0 || out < 0 || err < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  CappedRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

TEST(OutOfMemoryTest, ThePictureThatRunsOutIsNamedAndTheOthersAreKept) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space: no cap leaves them room";
#else
  TempFolder pictures, output, streams;
  testing::LinkDemoScene(pictures.path(), 1, "a");
  testing::LinkDemoScene(pictures.path(), 2, "c");
  cv::Mat big(kBigHeight, kBigWidth, CV_8UC3, cv::Scalar(90, 120, 150));
  cv::line(big, {0, kBigHeight - 1}, {kBigWidth / 2, kBigHeight / 3}, cv::Scalar::all(255), 9);
  const std::string bigPath = pictures / "b.bmp";  // a PNG, decoded by its contents
  ASSERT_TRUE(cv::imwrite(bigPath + ".png", big));
  std::filesystem::rename(bigPath + ".png", bigPath);
  // Whether the decoder or the estimate meets the cap first depends on what the run holds by then.
  const std::regex named("cannot estimate picture " + bigPath +
                         ": out of memory (decoding|estimating) it \\(6000 x 4500\\)");

  const CappedRun run = RunCapped({"batch", "--jobs", "1", "--output", output.path(), "--csv",
                                   output / "run.csv", pictures.path()},
                                  streams.path());
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_TRUE(std::regex_search(run.err, named)) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;  // the mean line
  // The batch's files hold the two pictures on either side, scored.
  std::vector<CsvRow> rows;
  std::string error;
  ASSERT_TRUE(ParseCsv(ReadFile(output / "run.csv"), &rows, &error)) << error;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "a.bmp");
  EXPECT_EQ(rows[2][0], "c.bmp");
  EXPECT_EQ(Lines(ReadFile(output / "VP_Distance.txt")).size(), 2u) << "one distance each";
#endif
}

}  // namespace
}  // namespace trellon::cli
