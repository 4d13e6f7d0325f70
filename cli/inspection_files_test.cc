// The inspection bitmaps the program itself leaves behind. Ended right after its last frame or
// picture, every bitmap is whole and the one of that frame or picture; killed in the middle of a
// run, every bitmap is still whole and one that some frame saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "cli/test_support.h"
#include "estimation/still_run.h"
#include "evaluation/console_inspection.h"
#include "io/frame_preparation.h"
#include "io/video_source.h"
#include "pipeline/vanishing_point_estimator.h"
#include "testing/bitmap_record.h"
#include "testing/small_mount.h"

namespace trellon::cli {
namespace {

namespace fs = std::filesystem;
using testing::DemoScene;
using testing::RunInProcess;
using testing::TempFolder;
using trellon::testing::BitmapFiles;
using trellon::testing::BitmapRecord;
using trellon::testing::FilesNotRecorded;

// A 640 x 480 Motion-JPEG video whose frames are demo scenes 1, 2, 3, ... (24 at most, then again
// from the first), so a bitmap of one frame differs from the same bitmap of the next.
void WriteVideo(const std::string& path, int frames) {
  cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, cv::Size(640, 480));
  ASSERT_TRUE(writer.isOpened());
  for (int i = 0; i < frames; ++i) writer.write(cv::imread(DemoScene(1 + i % 24)));
}

// Every bitmap the pipeline saves for each frame of the video, run as the video command runs it.
BitmapRecord RecordVideo(const std::string& path) {
  BitmapRecord record;
  VanishingPointEstimator estimator(&record);
  VideoFileSource video;
  EXPECT_TRUE(video.Open(path));
  cv::Mat frame, source, work;
  std::string reason;
  while (video.Read(&frame) && PrepareFrame(frame, &source, &work, &reason)) {
    estimator.Process(work);
  }
  return record;
}

// Starts the program with standard output and error to /dev/null.
pid_t StartProgram(const std::vector<std::string>& args) {
  std::vector<std::string> all = {TRELLON_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// The exit status, or -1 when the program did not end by itself.
int RunProgram(const std::vector<std::string>& args) {
  const pid_t pid = StartProgram(args);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InspectionFilesTest, AVideoLeavesTheBitmapsOfItsLastFrame) {
  TempFolder folder;
  const std::string video = folder / "clip.avi";
  WriteVideo(video, 6);
  const BitmapRecord record = RecordVideo(video);
  ASSERT_GE(record.versions.at("original.bmp").size(), 6u);

  ASSERT_EQ(RunProgram({"video", "--inspect", folder / "inspect", video}), 0);
  const auto files = BitmapFiles(folder / "inspect");
  EXPECT_EQ(files.size(), record.versions.size());
  for (const auto& [name, latest] : record.Latest()) {
    const auto file = files.find(name);
    ASSERT_NE(file, files.end()) << name << " missing";
    EXPECT_TRUE(file->second == latest) << name << " is not the last frame's";
  }
}

// A disk that fills up during the run: the run goes on, says "No space left on device" once, and
// every bitmap left is still the last frame's or picture's; none is an earlier one's.
TEST(InspectionFilesTest, OnADiskThatFillsUpEveryBitmapLeftIsTheLastOnesAndTheMessageSaysWhy) {
  TempFolder folder;
  const std::string video = folder / "clip.avi";
  WriteVideo(video, 4);
  BitmapRecord stills;
  {
    StillRunner runner(&stills);
    StillRunResult result;
    for (int scene : {1, 2}) ASSERT_TRUE(runner.Run(DemoScene(scene), &result));
  }
  const struct {
    const char* what;
    std::vector<std::string> args;
    BitmapRecord record;
  } kCases[] = {
      {"video", {"video", "--inspect", "{dir}", video}, RecordVideo(video)},
      {"estimate", {"estimate", "--inspect", "{dir}", DemoScene(1), DemoScene(2)}, stills},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Room for a few of a picture's bitmaps (640 x 480 colour takes 900 KB), not all.
    trellon::testing::SmallMount disk(3000);
    TRELLON_REQUIRE_MOUNT(disk);
    std::vector<std::string> args = c.args;
    args[2] = disk / "inspect";
    const auto result = RunInProcess(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const size_t said = result.err.find("No space left on device");
    ASSERT_NE(said, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("No space left on device", said + 1), std::string::npos)
        << result.err;
    const auto files = BitmapFiles(disk / "inspect");
    const auto latest = c.record.Latest();
    EXPECT_LT(files.size(), latest.size());
    for (const auto& [name, bytes] : files) {
      ASSERT_EQ(latest.count(name), 1u) << name;
      EXPECT_TRUE(bytes == latest.at(name)) << name << " is not the last one's";
    }
  }
}

TEST(InspectionFilesTest, ABatchLeavesEachPicturesBitmaps) {
  TempFolder pictures, inspect, output;
  const std::vector<std::string> names = {"a", "b", "c", "d"};
  for (size_t i = 0; i < names.size(); ++i)
    testing::LinkDemoScene(pictures.path(), 3 + i, names[i]);

  ASSERT_EQ(RunProgram({"batch", "--jobs", "2", "--inspect", inspect.path(), "--output",
                        output.path(), pictures.path()}),
            0);
  for (const std::string& name : names) {
    BitmapRecord record;
    StillRunner runner(&record);
    StillRunResult result;
    ASSERT_TRUE(runner.Run(pictures / (name + ".bmp"), &result));
    const auto files = BitmapFiles(inspect.path() / (name + ".bmp"));
    EXPECT_EQ(files.size(), record.versions.size()) << name;
    for (const auto& [bitmap, latest] : record.Latest()) {
      const auto file = files.find(bitmap);
      ASSERT_NE(file, files.end()) << name << ": " << bitmap << " missing";
      EXPECT_TRUE(file->second == latest) << name << ": " << bitmap << " is another picture's";
    }
  }
}

// Killed at moments spread over a run, with the bitmaps of earlier runs in place: each file is one
// that a frame saved, never a cut one.
TEST(InspectionFilesTest, AKillInTheMiddleLeavesOnlyWholeBitmaps) {
  TempFolder folder;
  const std::string video = folder / "clip.avi";
  WriteVideo(video, 40);
  const BitmapRecord record = RecordVideo(video);
  const fs::path inspect = folder.path() / "inspect";
  for (int delay_ms : {0, 3, 11, 23, 37, 60, 95, 140, 210, 330}) {
    const pid_t pid = StartProgram({"video", "--inspect", inspect.string(), video});
    ASSERT_GT(pid, 0);
    // After the first frame's bitmaps (those of an earlier run are there from the second on).
    ASSERT_TRUE(trellon::testing::KillAfterFirstBitmap(pid, inspect, delay_ms));
    EXPECT_EQ(FilesNotRecorded(inspect, record), std::vector<std::string>{})
        << "killed " << delay_ms << " ms after the first bitmap";
  }
  EXPECT_FALSE(BitmapFiles(inspect).empty());
}

}  // namespace
}  // namespace trellon::cli
