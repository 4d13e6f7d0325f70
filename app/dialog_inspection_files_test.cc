// The inspection bitmaps the dialog leaves behind, in a process of its own on the offscreen
// platform: this test program starts itself again to play a video in the dialog's own modal loop.
// Ended right after a frame, every bitmap is whole and the one of that frame; killed in the middle
// of the video, every bitmap is still whole and one that some frame saved.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QMetaObject>
#include <QTimer>

#include "app/dialog_test_support.h"
#include "io/frame_preparation.h"
#include "io/video_source.h"
#include "testing/bitmap_record.h"

namespace trellon {
namespace {

using testing::BitmapFiles;
using testing::BitmapRecord;
using testing::FilesNotRecorded;

// What the child is told, through its environment.
constexpr char kVideoVariable[] = "TRELLON_CHILD_VIDEO";
constexpr char kInspectVariable[] = "TRELLON_CHILD_INSPECT";
constexpr char kDebugVariable[] = "TRELLON_CHILD_DEBUG";
constexpr char kLastFrameVariable[] = "TRELLON_CHILD_LAST_FRAME";  // 0: play to the end

// The dialog's inspection, which ends the dialog's loop as soon as frame `lastFrame` is done (its
// estimate window is the frame's last output).
class EndingInspection : public GuiInspection {
 public:
  EndingInspection(std::string folder, int lastFrame)
      : GuiInspection(std::move(folder), [](const std::string&) {}), lastFrame_(lastFrame) {}
  void Show(const std::string& window, const cv::Mat& image) override {
    if (window == "VP estimation" && ++frames_ == lastFrame_ && dialog != nullptr) {
      // Not drawn: the end comes as soon after the frame's last bitmap as it can.
      QMetaObject::invokeMethod(
          dialog, [d = dialog] { d->done(0); }, Qt::QueuedConnection);
      return;
    }
    GuiInspection::Show(window, image);
  }
  CTrellonDlg* dialog = nullptr;

 private:
  int lastFrame_;
  int frames_ = 0;
};

// The child: plays the video in the dialog's modal loop, as the program runs it, until the last
// frame asked for; the dialog then goes as at the program's end.
TEST(DialogChild, DISABLED_PlaysAVideo) {
  const char* video = std::getenv(kVideoVariable);
  ASSERT_NE(video, nullptr);
  auto owned = std::make_unique<EndingInspection>(std::getenv(kInspectVariable),
                                                  std::atoi(std::getenv(kLastFrameVariable)));
  EndingInspection* inspection = owned.get();
  testing::DialogRig rig(testing::fs::path(video).parent_path().string(), std::move(owned));
  inspection->dialog = rig.dialog.get();
  static_cast<QCheckBox*>(rig.dialog->Control(IDC_DEBUG))
      ->setChecked(std::string(std::getenv(kDebugVariable)) == "1");
  rig.dialog->OnBnClickedDebug();
  rig.dialogs->files.push_back(video);
  QTimer::singleShot(0, rig.dialog.get(), [&] { rig.dialog->OnBnClickedAvi(); });
  // Played to the end, the dialog ends once the video has stopped.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (rig.dialog->ControlText(IDC_AVI) == "AVI" && inspection->dialog != nullptr) {
      rig.dialog->done(0);
    }
  });
  poll.start(50);
  rig.dialog->exec();
}

pid_t StartChild(const std::string& video, const std::string& inspect, bool debug, int lastFrame) {
  setenv(kVideoVariable, video.c_str(), 1);
  setenv(kInspectVariable, inspect.c_str(), 1);
  setenv(kDebugVariable, debug ? "1" : "0", 1);
  setenv(kLastFrameVariable, std::to_string(lastFrame).c_str(), 1);
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=DialogChild.DISABLED_PlaysAVideo";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// A 640 x 480 Motion-JPEG video whose frames all differ.
std::string WriteVideo(const testing::TempFolder& folder, int frames) {
  std::string path = folder / "walk.avi";
  cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, cv::Size(640, 480));
  EXPECT_TRUE(writer.isOpened());
  for (int i = 0; i < frames; ++i) writer.write(testing::MakeScene(640, 480, i % 40));
  return path;
}

// Every bitmap the pipeline saves for the first `frames` frames of the video, as the dialog runs
// them.
BitmapRecord RecordVideo(const std::string& path, bool debug, int frames) {
  BitmapRecord record;
  record.SetDebug(debug);
  VanishingPointEstimator estimator(&record);
  VideoFileSource video;
  EXPECT_TRUE(video.Open(path));
  cv::Mat frame, source, work;
  std::string reason;
  for (int i = 0; i < frames && video.Read(&frame) && PrepareFrame(frame, &source, &work, &reason);
       ++i) {
    estimator.Process(work);
  }
  return record;
}

TEST(DialogInspectionFilesTest, EndedRightAfterAFrameItLeavesThatFramesBitmaps) {
  testing::TempFolder folder;
  const std::string video = WriteVideo(folder, 12);
  for (const bool debug : {true, false}) {
    const int lastFrame = debug ? 5 : 7;
    const BitmapRecord record = RecordVideo(video, debug, lastFrame);
    const std::string inspect = folder / (debug ? "debug-on" : "debug-off");
    const pid_t child = StartChild(video, inspect, debug, lastFrame);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "debug " << debug;

    const auto files = BitmapFiles(inspect);
    EXPECT_EQ(files.size(), record.versions.size()) << "debug " << debug;
    for (const auto& [name, latest] : record.Latest()) {
      const auto file = files.find(name);
      ASSERT_NE(file, files.end()) << name << " missing, debug " << debug;
      EXPECT_TRUE(file->second == latest) << name << " is not frame " << lastFrame << "'s";
    }
  }
}

TEST(DialogInspectionFilesTest, AKillInTheMiddleLeavesOnlyWholeBitmaps) {
  testing::TempFolder folder;
  const std::string video = WriteVideo(folder, 40);
  const BitmapRecord record = RecordVideo(video, true, 40);
  const std::string inspect = folder / "inspect";
  for (int delay_ms : {0, 7, 19, 41, 83, 150, 260}) {
    const pid_t child = StartChild(video, inspect, true, 0);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(testing::KillAfterFirstBitmap(child, inspect, delay_ms));
    EXPECT_EQ(FilesNotRecorded(inspect, record), std::vector<std::string>{})
        << "killed " << delay_ms << " ms after the first bitmap";
  }
  EXPECT_FALSE(BitmapFiles(inspect).empty());
}

}  // namespace
}  // namespace trellon
