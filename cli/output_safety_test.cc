// What the commands do to the places their results go: links and devices given as outputs, a run
// stopped by a signal in the middle of a file, and two batches into one output folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "cli/test_support.h"
#include "io/motion_jpeg_writer.h"
#include "io/output_folder_lock.h"

namespace trellon::cli {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::Lines;
using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;

// A Motion-JPEG video of `frames` copies of a demo scene at 160x120 (each estimated at 640x480).
void WriteVideo(const std::string& path, int frames) {
  cv::Mat frame;
  cv::resize(cv::imread(testing::DemoScene(1)), frame, cv::Size(160, 120));
  MotionJpegWriter writer;
  ASSERT_TRUE(writer.Open(path, frame.size(), 25));
  for (int i = 0; i < frames; ++i) ASSERT_TRUE(writer.Write(frame));
  ASSERT_TRUE(writer.Finish());
}

// The program in a process of its own, standard output and error into files, with SIGINT and
// SIGTERM at their default whatever the test was started with.
pid_t Start(std::vector<std::string> args, const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  args.insert(args.begin(), TRELLON_CLI_PATH);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, TRELLON_CLI_PATH, &actions, &attributes, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Polls (bounded) until `ready` holds; false when it never did.
template <typename Condition>
bool Eventually(Condition ready) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<std::string> TemporariesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      found.push_back(entry.path().filename().string());
    }
  }
  return found;
}

void MakePictureFolder(const std::string& folder, int pictures) {
  fs::create_directory(folder);
  for (int i = 1; i <= pictures; ++i) testing::LinkDemoScene(folder, i, "p" + std::to_string(i));
}

// Every file a batch or a video writes, given as a link, replaces the file the link leads to and
// leaves the link; given as /dev/null, is written to the device, which stays the device.
TEST(OutputSafetyTest, LinksAreFollowedAndDevicesWrittenThrough) {
  TempFolder folder;
  MakePictureFolder(folder / "pictures", 2);
  WriteVideo(folder / "walk.avi", 3);
  fs::create_directory(folder / "results");
  const std::vector<std::pair<std::string, std::string>> options = {
      {"--csv", "run.csv"},    {"--json", "run.json"},
      {"--plot", "curve.png"}, {"--plot-normalised", "normalised.png"},
      {"--html", "page.html"},
  };
  struct stat null = {};
  ASSERT_EQ(stat("/dev/null", &null), 0);

  std::vector<std::string> linked = {"batch", "--output", folder / "out"};
  std::vector<std::string> discarded = linked;
  for (const auto& [option, name] : options) {
    std::ofstream(folder.path() / "results" / name) << "old";
    fs::create_symlink(folder.path() / "results" / name, folder / name);
    linked.insert(linked.end(), {option, folder / name});
    discarded.insert(discarded.end(), {option, "/dev/null"});
  }
  linked.push_back(folder / "pictures");
  discarded.push_back(folder / "pictures");
  const CliResult viaLinks = RunInProcess(linked);
  EXPECT_EQ(viaLinks.status, 0) << viaLinks.err;
  for (const auto& [option, name] : options) {
    EXPECT_TRUE(fs::is_symlink(folder / name)) << option;
    EXPECT_GT(fs::file_size(folder.path() / "results" / name), 100u) << option;
  }
  EXPECT_EQ(Lines(ReadFile(folder / "results/run.csv")).size(), 3u);

  const CliResult viaDevice = RunInProcess(discarded);
  EXPECT_EQ(viaDevice.status, 0) << viaDevice.err;
  EXPECT_NE(viaDevice.err.find("csv: /dev/null\n"), std::string::npos) << viaDevice.err;

  fs::create_symlink(folder / "results/marked.avi", folder / "marked.avi");
  std::ofstream(folder / "results/marked.avi") << "old";
  for (const std::string& out : {folder / "marked.avi", std::string("/dev/null")}) {
    const CliResult video = RunInProcess({"video", "--out", out, folder / "walk.avi"});
    EXPECT_EQ(video.status, 0) << out << ": " << video.err;
  }
  EXPECT_TRUE(fs::is_symlink(folder / "marked.avi"));
  EXPECT_GT(fs::file_size(folder / "results/marked.avi"), 1000u);

  struct stat after = {};
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, null.st_ino);
  EXPECT_TRUE(TemporariesIn(folder.path()).empty());
  EXPECT_TRUE(TemporariesIn(folder / "results").empty());
}

// `video --out` stopped by SIGTERM or Ctrl-C while its frames go in: the program ends by that
// signal, its temporary is gone, and the video that was there before is untouched.
TEST(OutputSafetyTest, AVideoStoppedBySignalLeavesNoTemporary) {
  TempFolder folder;
  WriteVideo(folder / "long.avi", 400);
  for (const int signal : {SIGTERM, SIGINT}) {
    const fs::path runFolder = folder / ("run-" + std::to_string(signal));
    fs::create_directory(runFolder);
    const std::string out = runFolder / "out.avi";
    std::ofstream(out) << "the earlier video";
    const pid_t pid =
        Start({"video", "--out", out, folder / "long.avi"}, folder / "stdout", folder / "stderr");
    ASSERT_GT(pid, 0);
    const bool writing = Eventually([&] { return !TemporariesIn(runFolder).empty(); });
    kill(pid, signal);
    const int status = WaitFor(pid);
    ASSERT_TRUE(writing) << "no temporary appeared";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "signal " << signal << ", status " << status << ": " << ReadFile(folder / "stderr");
    EXPECT_TRUE(TemporariesIn(runFolder).empty()) << "signal " << signal;
    EXPECT_EQ(ReadFile(out), "the earlier video");
  }
}

// Two real batches into one output folder: the second (and a report, a score) is refused at once,
// naming the first by its process, and writes nothing; the first's files are whole. The first is
// held in the middle by its CSV, a named pipe that nobody reads until the others are done.
TEST(OutputSafetyTest, ASecondBatchIntoTheSameFolderIsRefused) {
  constexpr int kPictures = 3;
  TempFolder folder;
  MakePictureFolder(folder / "pictures", kPictures);
  const std::string out = folder / "out";
  const std::string pipe = folder / "first.csv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const CliResult earlier = RunInProcess({"batch", "--output", folder / "elsewhere", "--csv",
                                          folder / "earlier.csv", folder / "pictures"});
  ASSERT_EQ(earlier.status, 0) << earlier.err;

  const pid_t first = Start({"batch", "--jobs", "1", "--output", out, "--csv", pipe, "--json",
                             folder / "out/records.json", folder / "pictures"},
                            folder / "first.out", folder / "first.err");
  ASSERT_GT(first, 0);
  const std::string holder = "process " + std::to_string(first) + "\n";
  const bool held = Eventually([&] {
    return ReadFile(fs::path(out) / kOutputFolderLockName).find(holder) != std::string::npos;
  });

  const std::vector<std::string> lockFile = Lines(ReadFile(fs::path(out) / kOutputFolderLockName));
  const std::string started = lockFile.size() > 1 ? lockFile[1].substr(8) : "";  // "started "
  const struct {
    const char* name;
    std::vector<std::string> args;
  } others[] = {
      {"batch", {"batch", "--output", out, "--csv", folder / "second.csv", folder / "pictures"}},
      {"report", {"report", "--output", out, folder / "earlier.csv"}},
      {"score",
       {"score", "--pictures", folder / "pictures", "--output", out, folder / "earlier.csv"}},
  };
  for (const auto& other : others) {
    if (!held) break;
    const pid_t second = Start(other.args, folder / "second.out", folder / "second.err");
    ASSERT_GT(second, 0);
    const int status = WaitFor(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << other.name << ": " << status;
    EXPECT_EQ(ReadFile(folder / "second.err"),
              "trellon-cli " + std::string(other.name) + ": " + out +
                  " is in use by another run: trellon-cli batch, process " + std::to_string(first) +
                  ", started " + started + "\n")
        << other.name;
    EXPECT_EQ(ReadFile(folder / "second.out"), "") << other.name;
  }
  EXPECT_FALSE(fs::exists(folder / "second.csv"));

  const std::string csv = ReadFile(pipe);  // lets the first go on
  const int status = WaitFor(first);
  ASSERT_TRUE(held) << "the first batch never took the folder: " << ReadFile(folder / "first.err");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(folder / "first.err");
  ASSERT_EQ(Lines(csv).size(), kPictures + 1u);
  EXPECT_EQ(Lines(csv)[0], Lines(ReadFile(folder / "earlier.csv"))[0]);
  EXPECT_EQ(Lines(ReadFile(fs::path(out) / "VP_Distance.txt")).size(), kPictures + 0u);
  EXPECT_EQ(ReadFile(fs::path(out) / "VP_Distance.txt"),
            ReadFile(folder / "elsewhere/VP_Distance.txt"));
  EXPECT_NE(ReadFile(fs::path(out) / "records.json").find("\"p3.bmp\""), std::string::npos);
  EXPECT_EQ(Lines(ReadFile(folder / "first.out")), Lines(earlier.out));
  EXPECT_FALSE(fs::exists(fs::path(out) / kOutputFolderLockName));
}

}  // namespace
}  // namespace trellon::cli
