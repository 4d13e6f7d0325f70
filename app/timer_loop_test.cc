// The timer loop: the batch with its report and mean, video files played to their end or to a
// damaged frame, the file type check, the camera without a camera, and ticks that come due while a
// run pumps events.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <opencv2/videoio.hpp>

#include "app/dialog_test_support.h"
#include "app/platform/window_timers.h"
#include "evaluation/distance_report.h"
#include "evaluation/point_distance.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::TempFolder;

// The report the batch leaves behind at its end, by its full path. The file outlives a single
// test, so tests that check its content write "old report" there first; a batch that wrote nothing
// would then be noticed.
std::string ReportPath() { return (fs::path(OutputFolder()) / "VP_Distance.txt").string(); }

// The batch needs four ticks here: three run the entries at index 0, 1 and 2, and the fourth finds
// index 3 past the end, gets no run and goes on to the closing steps. b.bmp has no ground truth,
// so it counts as run but adds no distance, and the mean is taken over 2 scores, not 3 pictures.
TEST(BatchTest, ThreePicturesOneWithoutGroundTruthGiveTwoReportLinesAndTheirMean) {
  TempFolder pictures;
  testing::WritePicture(pictures / "a.bmp", 64, 48, 0);
  testing::WritePicture(pictures / "b.bmp", 64, 48, 1);
  testing::WritePicture(pictures / "c.bmp", 64, 48, 2);
  testing::WriteGroundTruthFile(pictures / "a.txt", 10, 10);
  testing::WriteGroundTruthFile(pictures / "c.txt", 50, 40);
  DialogRig rig(pictures.path().string());
  testing::WriteText(ReportPath(), "old report\n");

  QTest::mouseClick(static_cast<QPushButton*>(rig.dialog->Control(IDC_BATCH_TEST)), Qt::LeftButton);
  // BatchTick kills its timer and re-arms it within one call, so from out here the timer is seen
  // inactive only after a tick that did not re-arm it, which is the end of the batch. The other
  // waits on a timer in these tests rest on the same rule.
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));

  const std::vector<float>& distances = rig.dialog->m_vecDistance;
  ASSERT_EQ(distances.size(), 2u);
  EXPECT_EQ(testing::ReadText(ReportPath()),
            FormatDistanceLine(distances[0]) + FormatDistanceLine(distances[1]));
  // The text is formatted from the sum and the count, before BatchTick divides the sum. Swapping
  // those two steps there would make this expectation fail, since the mean would be divided once
  // more.
  EXPECT_EQ(rig.dialog->ControlText(IDC_BATCH_RESULT).toStdString(),
            FormatBatchResult(distances[0] + distances[1], 2));
  EXPECT_EQ(rig.dialog->m_fBatchSum, (distances[0] + distances[1]) / 2.0f)
      << "the sum is replaced by the mean";
  EXPECT_EQ(CTrellonDlg::SharedListIndex(), 0) << "the next batch starts from the top";
}

// With no entries, index 0 is already not below the count of 0: the selection step and the
// "stopped at entry" message are skipped, and the first tick goes straight to the closing steps.
// The count stays 0, so the sum is not divided.
TEST(BatchTest, EmptyListEndsAtOnceWithAnEmptyReportAndTheNoScoreText) {
  TempFolder pictures;
  DialogRig rig(pictures.path().string());
  testing::WriteText(ReportPath(), "old report\n");

  rig.dialog->OnBnClickedBatchTest();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));

  EXPECT_TRUE(fs::exists(ReportPath()));
  EXPECT_EQ(testing::ReadText(ReportPath()), "");
  EXPECT_EQ(rig.dialog->ControlText(IDC_BATCH_RESULT).toStdString(), kNoScoreText);
}

TEST(BatchTest, AnUnreadableEntryEndsTheBatchThereAndKeepsWhatWasScored) {
  TempFolder pictures;
  testing::WritePicture(pictures / "a.bmp", 64, 48);
  testing::WriteGroundTruthFile(pictures / "a.txt", 10, 10);
  // The name puts this entry in the picture list, while its content cannot be loaded, so the
  // failure comes at the run and not when the list is filled.
  testing::WriteText(pictures / "b.bmp", "damaged");
  testing::WritePicture(pictures / "c.bmp", 64, 48);
  testing::WriteGroundTruthFile(pictures / "c.txt", 10, 10);
  DialogRig rig(pictures.path().string());

  rig.dialog->OnBnClickedBatchTest();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));

  EXPECT_EQ(rig.dialog->m_vecDistance.size(), 1u) << "c.bmp comes after the damaged entry";
  EXPECT_EQ(testing::ReadText(ReportPath()), FormatDistanceLine(rig.dialog->m_vecDistance[0]));
  // The message counts from 1: the shared index is 1 when b.bmp fails, so it prints 1 + 1 = 2 of
  // 3. The index is put back to 0 only after this message, which still needs it to look up the
  // entry's name.
  EXPECT_NE(rig.console.find("Batch Test: stopped at entry 2 of 3, \"b.bmp\", which could not be "
                             "loaded as a picture"),
            std::string::npos)
      << rig.console;
}

TEST(BatchTest, TheSelectionShowsThePictureBeingRunAndAWholeBatchSaysNothingMore) {
  TempFolder pictures;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
    testing::WritePicture(pictures / name, 32, 24);
  struct SelectionRecorder : GuiInspection {
    SelectionRecorder() : GuiInspection(OutputFolder(), [](const std::string&) {}) {}
    void Save(const std::string& name, const cv::Mat&) override {
      // The list is known only once the dialog exists, and the dialog is built with this recorder
      // already inside it, hence the null check.
      if (name == "original.bmp" && list != nullptr) rows.push_back(list->currentRow());
    }
    QListWidget* list = nullptr;
    std::vector<int> rows;  // the selected row at each run
  };
  auto owned = std::make_unique<SelectionRecorder>();
  // The rig takes ownership of the recorder below, so this plain pointer is taken before the move
  // and is valid only while the rig lives.
  SelectionRecorder* recorder = owned.get();
  DialogRig rig(pictures.path().string(), std::move(owned));
  recorder->list = rig.dialog->m_listImage;
  rig.console.clear();

  rig.dialog->OnBnClickedBatchTest();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));

  // One row for each run, in list order. BatchTick sets the row with the list's signals blocked;
  // without that, each change of row would also run the picture as a selection and add further
  // rows here.
  EXPECT_EQ(recorder->rows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rig.console.find("Batch Test:"), std::string::npos) << rig.console;
}

struct VideoCase {
  const char* name;
  std::vector<const char*> fourccs;  // tried in order
};

// Only the TEST_P case uses this fixture and its parameter. The plain TEST cases of the same name
// stand apart from it, as the parameterized ones are registered under the "Formats/" prefix.
class VideoFileTest : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoFileTest, PlaysToTheEndAndBringsTheButtonsBack) {
  TempFolder folder;
  const std::string path = folder / GetParam().name;
  bool written = false;
  for (const char* fourcc : GetParam().fourccs) {
    // The assignment inside the condition is meant: the loop stops at the first codec that can
    // write the file, and the result is kept for the assertion below.
    if ((written = testing::WriteVideo(path, fourcc, 4))) break;
  }
  // The pinned OpenCV writes both formats; a lost codec must fail, not skip.
  ASSERT_TRUE(written) << "this OpenCV cannot write " << GetParam().name;
  DialogRig rig(folder.path().string());
  rig.dialogs->files.push_back(path);
  // Emptied first, so that any text found at the end must come from a frame that was run.
  rig.dialog->Control(IDC_PROC_TIME)->setProperty("text", "");

  // The click handler opens the file itself, after its wait of one second, and only arms the timer
  // for the first frame. The playing state can therefore be checked right after the call, before a
  // tick has run.
  rig.dialog->OnBnClickedAvi();
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "Stop AVI");
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI_FILE_NAME).toStdString(), GetParam().name);
  EXPECT_FALSE(rig.dialog->Control(IDC_CAM)->isEnabled());
  ASSERT_TRUE(rig.dialog->m_pAviCapture->source) << "the file opens";

  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kVideoTimer); }));
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI");
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI_FILE_NAME), "AVI File Name :");
  EXPECT_TRUE(rig.dialog->Control(IDC_CAM)->isEnabled());
  EXPECT_FALSE(rig.dialog->m_pAviCapture->source) << "the capture is released at the end";
  EXPECT_EQ(rig.console.find("AVI:"), std::string::npos) << "a video that plays: " << rig.console;
  // Frames were processed at a width of 640 and the picture area took the frame's size.
  EXPECT_NE(rig.dialog->ControlText(IDC_PROC_TIME), "");
  // The working image keeps the frame's proportions: 160 by 120 scaled by 640 / 160 = 4 gives 640
  // by 480.
  EXPECT_EQ(rig.dialog->m_pWorkImage->width(), 640);
  EXPECT_EQ(rig.dialog->m_pWorkImage->height(), 480);
  EXPECT_EQ(rig.dialog->m_rcPicture.width(), 160);
  EXPECT_EQ(rig.dialog->m_rcPicture.height(), 120);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoFileTest,
                         ::testing::Values(VideoCase{"clip.avi", {"MJPG"}},
                                           VideoCase{"clip.wmv", {"WMV2", "WMV1"}}),
                         [](const auto& info) {
                           // Skips the five characters of "clip.", so "clip.avi" gives "avi".
                           // GoogleTest accepts no dot in a parameter name, and a file name with a
                           // stem of another length would need another offset.
                           return std::string(info.param.name).substr(5);  // the extension
                         });

TEST(VideoFileTest, StopWhilePlayingReleasesTheFileAndBringsTheButtonsBack) {
  TempFolder folder;
  const std::string path = folder / "long.Avi";  // letter case of the extension does not matter
  ASSERT_TRUE(testing::WriteVideo(path, "MJPG", 200));
  DialogRig rig(folder.path().string());
  rig.dialogs->files.push_back(path);
  rig.dialog->OnBnClickedAvi();
  ASSERT_EQ(rig.dialog->ControlText(IDC_AVI), "Stop AVI");

  // The button no longer reads "AVI", so the same handler now takes its stop branch: it kills the
  // timer, waits briefly and calls EndOfVideo. All of this happens within the call, so the checks
  // below need no wait.
  rig.dialog->OnBnClickedAvi();

  EXPECT_FALSE(rig.dialog->timers().IsActive(kVideoTimer));
  EXPECT_FALSE(rig.dialog->m_pAviCapture->source);
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI");
  EXPECT_TRUE(rig.dialog->Control(IDC_CAM)->isEnabled());
}

// Three clicks on one dialog: a file refused for its extension, a cancelled choice, and a file
// with a fitting extension that cannot be opened. Only the first may show a message box.
TEST(VideoFileTest, OtherFileTypesShowTheMessageBoxAndAnUnopenableVideoEndsQuietly) {
  TempFolder folder;
  // The content does not matter: the extension is checked before the file is opened.
  testing::WriteText(folder / "clip.mp4", "x");
  testing::WriteText(folder / "broken.avi", "not a video");
  DialogRig rig(folder.path().string());

  rig.dialogs->files.push_back(folder / "clip.mp4");
  rig.dialog->OnBnClickedAvi();
  ASSERT_EQ(rig.dialogs->messages, (std::vector<std::string>{"AVI or WMV 파일이 아닙니다."}));
  EXPECT_EQ(rig.dialogs->filters.back(), "MyType Files (*.avi)|*.avi|All Files (*.*)|*.*||");
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI");
  EXPECT_FALSE(rig.dialog->timers().IsActive(kVideoTimer));

  rig.dialog->OnBnClickedAvi();  // cancelled: nothing changes
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI");
  EXPECT_EQ(rig.dialogs->messages.size(), 1u);

  rig.dialogs->files.push_back(folder / "broken.avi");
  rig.dialog->OnBnClickedAvi();
  // The button changes before the file is opened, and the timer is armed even when opening fails.
  // The state of a playing video is thus seen until the first tick gets no frame and calls
  // EndOfVideo.
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "Stop AVI");
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kVideoTimer); }));
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI");
  EXPECT_EQ(rig.dialogs->messages.size(), 1u) << "no message box for a file that does not open";
  EXPECT_NE(rig.console.find("AVI: \"broken.avi\" could not be opened as a video"),
            std::string::npos)
      << "but a console line: " << rig.console;
}

// Counts the frame runs (the preprocessing saves "original.bmp" once per step).
class StepCounter : public GuiInspection {
 public:
  StepCounter() : GuiInspection(OutputFolder(), [](const std::string&) {}) {}
  // Does not pass the image on to the base class; only the number of runs is of interest.
  void Save(const std::string& name, const cv::Mat&) override {
    if (name == "original.bmp") ++steps;
  }
  int steps = 0;
};

TEST(VideoFileTest, ADamagedFrameEndsTheVideoThereAsTheEndOfTheFileWould) {
  TempFolder folder;
  const std::string path = folder / "damaged.avi";
  ASSERT_TRUE(testing::WriteVideo(path, "MJPG", 5));
  // Frame 2's JPEG picture loses its start-of-image marker.
  std::string bytes = testing::ReadText(path);
  size_t start = 0;
  // Each search starts one byte past the last match, so the three passes stop at the pictures of
  // frames 0, 1 and 2.
  for (int i = 0; i <= 2; ++i) start = bytes.find("\xFF\xD8\xFF", start + 1);
  ASSERT_NE(start, std::string::npos);
  // Two bytes are replaced by two, so the sizes and offsets stored in the AVI container still fit
  // and the file opens as before; only the one frame cannot be decoded. The zero bytes are built
  // by count because a literal would end at the first of them.
  bytes.replace(start, 2, std::string(2, '\0'));
  testing::WriteText(path, bytes);
  auto owned = std::make_unique<StepCounter>();
  StepCounter* counter = owned.get();
  DialogRig rig(folder.path().string(), std::move(owned));
  rig.dialogs->files.push_back(path);

  rig.dialog->OnBnClickedAvi();
  ASSERT_TRUE(rig.dialog->m_pAviCapture->source) << "the file opens";
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kVideoTimer); }));

  // Frames 0 and 1 are run. Reading frame 2 fails, GrabVideoFrame drops the source and returns an
  // empty frame, and VideoTick ends the video although later frames are intact.
  EXPECT_EQ(counter->steps, 2) << "the frames before the damaged one";
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI");
  EXPECT_TRUE(rig.dialog->Control(IDC_CAM)->isEnabled());
  EXPECT_FALSE(rig.dialog->m_pAviCapture->source);
  EXPECT_TRUE(rig.dialogs->messages.empty()) << "ends quietly, as at the end of the file";
}

TEST(CameraTest, WithoutACameraTheTimerStopsAfterOneTickAndCamOffSwitchesBack) {
  TempFolder folder;
  DialogRig rig(folder.path().string());

  rig.dialog->OnBnClickedCam();
  EXPECT_EQ(rig.dialog->ControlText(IDC_CAM), " CAM OFF");
  EXPECT_FALSE(rig.dialog->Control(IDC_AVI)->isEnabled());
  ASSERT_TRUE(rig.dialog->m_pCamCapture);
  // The slot and the capture inside it say different things: a slot means CAM is switched on, a
  // capture means a camera was opened. CameraTick checks both.
  EXPECT_FALSE(rig.dialog->m_pCamCapture->capture) << "no camera: the slot holds none";
  EXPECT_NE(rig.console.find("CAM: no camera could be opened"), std::string::npos) << rig.console;
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kCameraTimer); }));
  // Unlike the end of a video, a camera tick without a frame resets no button; it just leaves the
  // timer stopped.
  EXPECT_EQ(rig.dialog->ControlText(IDC_CAM), " CAM OFF") << "the person switches it off";

  rig.dialog->OnBnClickedCam();
  EXPECT_EQ(rig.dialog->ControlText(IDC_CAM), "CAM");
  EXPECT_TRUE(rig.dialog->Control(IDC_AVI)->isEnabled());
  EXPECT_FALSE(rig.dialog->m_pCamCapture);

  // " CAM OFF" while the timer is still armed: its next tick finds no slot and stops.
  rig.dialog->OnBnClickedCam();
  rig.dialog->OnBnClickedCam();
  ASSERT_TRUE(rig.dialog->timers().IsActive(kCameraTimer));
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kCameraTimer); }));
  EXPECT_EQ(rig.dialog->ControlText(IDC_CAM), "CAM");
}

// Pumps events inside every step, as the pipeline's window waits do, and notes whether a second
// step ever started while one was under way.
class PumpingInspection : public GuiInspection {
 public:
  PumpingInspection() : GuiInspection(OutputFolder(), [](const std::string&) {}) {}
  void Save(const std::string& name, const cv::Mat& image) override {
    if (name != "original.bmp") return;  // one per step
    ++depth;
    // The depth rises above 1 only if a second step reaches this method while the first is still
    // pumping events below, so the maximum records any nesting even after it has ended.
    maxDepth = std::max(maxDepth, depth);
    ++steps;
    // Four times the 10 ms period of the batch timer, so an armed timer comes due while this step
    // is still under way.
    PumpEventsFor(40);
    --depth;
    (void)image;
  }
  int depth = 0;
  int maxDepth = 0;
  int steps = 0;
};

// Does `act` once, inside the run of the `at`-th picture (from 1), as a person's click or the
// window manager's close command would come while the picture runs.
class ActInsideARun : public GuiInspection {
 public:
  // What is printed goes to the given string, which must outlive the inspection; the tests declare
  // it before the rig for that reason.
  ActInsideARun(std::string* console, int at, std::function<void()> act)
      : GuiInspection(OutputFolder(), [console](const std::string& text) { *console += text; }),
        at_(at),
        act_(std::move(act)) {}
  void Save(const std::string& name, const cv::Mat& image) override {
    GuiInspection::Save(name, image);
    // The name is compared first, so only the one image saved per step raises the count, and the
    // count passes the chosen number just once.
    if (name == "original.bmp" && ++steps == at_) act_();
  }
  int steps = 0;

 private:
  int at_;
  std::function<void()> act_;
};

TEST(TimerLoopTest, WhatComesDuringABatchPictureActsBeforeTheNextPicture) {
  TempFolder pictures;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
    testing::WritePicture(pictures / name, 48, 36);
  }
  const std::string kLine = "Num Line Seg: ";
  const auto lines = [&](const std::string& console) {
    size_t count = 0;
    // Counts the occurrences, searching again from one character past each match.
    for (size_t at = console.find(kLine); at != std::string::npos; at = console.find(kLine, at + 1))
      ++count;
    return count;
  };

  // A click on Debug during the second picture: held while it runs (its console line still
  // comes), handled before the third, whose line does not.
  {
    std::string console;
    // Captured by reference and filled in once the rig has built the dialog; the action reads it
    // later, during the second picture.
    CTrellonDlg* dialog = nullptr;
    auto clicker = std::make_unique<ActInsideARun>(&console, 2, [&] {
      QWidget* debug = dialog->Control(IDC_DEBUG);
      // Clicks near the left edge, where the check box has its indicator: a QCheckBox reacts only
      // over its indicator and label, which need not reach the middle of the control.
      QTest::mouseClick(debug, Qt::LeftButton, {}, QPoint(4, debug->height() / 2));
    });
    DialogRig rig(pictures.path().string(), std::move(clicker));
    dialog = rig.dialog.get();
    rig.dialog->show();
    rig.dialog->OnBnClickedBatchTest();
    ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));
    EXPECT_EQ(rig.dialog->m_bDebug, 0);
    // The batch still runs four pictures; with Debug off from the third on, only the first two
    // print their line.
    EXPECT_EQ(lines(console), 2u) << console;
    // None of the pictures has a ground-truth file, so nothing is scored.
    EXPECT_EQ(rig.dialog->m_vecDistance.size(), 0u);
  }
  // The close command during the second picture: the batch runs no further picture.
  {
    std::string console;
    CTrellonDlg* dialog = nullptr;
    auto closer = std::make_unique<ActInsideARun>(&console, 2, [&] { dialog->close(); });
    ActInsideARun* counter = closer.get();
    DialogRig rig(pictures.path().string(), std::move(closer));
    dialog = rig.dialog.get();
    rig.dialog->show();
    rig.dialog->OnBnClickedBatchTest();
    ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));
    // Longer than the 10 ms batch period, so a tick still to come would have had time to run a
    // third picture and raise the count.
    QTest::qWait(50);
    EXPECT_FALSE(rig.dialog->isVisible());
    EXPECT_EQ(counter->steps, 2);
  }
}

TEST(TimerLoopTest, TicksThatComeDueDuringARunWaitForItAndNeverNest) {
  TempFolder pictures;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
    testing::WritePicture(pictures / name, 32, 24);
  auto owned = std::make_unique<PumpingInspection>();
  PumpingInspection* inspection = owned.get();
  DialogRig rig(pictures.path().string(), std::move(owned));

  // The batch is armed, then a selection runs a step that pumps events for 40 ms: the batch
  // timer fires inside it and must leave the busy estimator alone.
  rig.dialog->OnBnClickedBatchTest();
  // The change of row runs the picture within this call, so the step is over, with its 40 ms of
  // events, when the next line checks the count.
  rig.dialog->m_listImage->setCurrentRow(2);
  EXPECT_EQ(inspection->steps, 1);
  // OnTimer returns before it reaches BatchTick while a run is in progress, so the timer is not
  // killed and fires again after its period. Killing it first would lose the batch.
  EXPECT_TRUE(rig.dialog->timers().IsActive(kBatchTimer)) << "the batch waits for its turn";
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));

  EXPECT_EQ(inspection->maxDepth, 1) << "a step started inside another";
  // One run from the selection plus three from the batch, 1 + 3 = 4. A tick refused during the
  // selection's run neither skips an entry nor runs one twice.
  EXPECT_EQ(inspection->steps, 4) << "the selection and the three batch entries";
}

}  // namespace
}  // namespace trellon
