// Bad input where the dialog reaches it: damaged and odd pictures selected in the list, a batch
// over such entries with malformed ground truth, broken and odd video files, named pipes in place
// of files, and a picture folder that vanishes after it was listed. Nothing crashes or hangs; each
// row says what the run does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QListWidget>
#include <functional>
#include <opencv2/imgcodecs.hpp>

#include "app/dialog_test_support.h"
#include "app/platform/window_timers.h"
#include "evaluation/distance_report.h"
#include "evaluation/ground_truth.h"
#include "evaluation/picture_list.h"
#include "evaluation/point_distance.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::TempFolder;

std::string ReportPath() { return (fs::path(OutputFolder()) / kDistanceReportName).string(); }

std::string Encoded(const cv::Mat& picture, const char* extension) {
  std::vector<unsigned char> bytes;
  cv::imencode(extension, picture, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// Gray, colour or four-channel noise of any size (the line scene needs a few pixels to draw on).
cv::Mat Noise(int width, int height, int channels) {
  cv::Mat picture(height, width, CV_8UC(channels));
  cv::RNG rng(width * 31 + height);
  rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

std::string Bmp(int width, int height) {
  return Encoded(testing::MakeScene(width, height), ".bmp");
}

// The BMP file and info headers take 54 bytes; the pixels follow.
constexpr size_t kBmpHeaderBytes = 54;

// ----- Still-image run: select the one list entry -------------------------------------------

struct StillCase {
  const char* name;
  const char* listed;  // the list entry's text
  std::function<void(const TempFolder&)> make;
  cv::Size processed;  // the picture's size when the run estimates a point; empty: nothing done
};

void Put(const TempFolder& folder, const std::string& name, const std::string& bytes) {
  testing::WriteText(folder / name, bytes);
}

// A named pipe nobody writes to: opening it to read waits for a writer.
void PutPipe(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

std::vector<StillCase> StillCases() {
  const auto file = [](const std::string& bytes) {
    return [bytes](const TempFolder& f) { Put(f, "x.bmp", bytes); };
  };
  const auto picture = [](int width, int height, int channels = 3) {
    return [=](const TempFolder& f) {
      Put(f, "x.bmp", Encoded(Noise(width, height, channels), ".bmp"));
    };
  };
  const std::string bmp = Bmp(64, 48);
  return {
      {"CutInHeader", "x.bmp", file(bmp.substr(0, 30)), {}},
      {"CutInPixels",
       "x.bmp",
       file(bmp.substr(0, kBmpHeaderBytes + (bmp.size() - kBmpHeaderBytes) / 2)),
       {}},
      {"PngNamedBmp", "x.bmp", file(Encoded(testing::MakeScene(64, 48), ".png")), {64, 48}},
      {"TextFile", "x.bmp", file("BM but only words\n"), {}},
      {"EmptyFile", "x.bmp", file(""), {}},
      {"NamedPipe", "x.bmp", [](const TempFolder& f) { PutPipe(f / "x.bmp"); }, {}},
      // The folder's bracketed text must not load the real bitmap named "[x.bmp]" beside it.
      {"FolderNamedBmp",
       "[x.bmp]",
       [bmp](const TempFolder& f) {
         fs::create_directory(f.path() / "x.bmp");
         Put(f, "[x.bmp]", bmp);
       },
       {}},
      {"OneByOne", "x.bmp", picture(1, 1), {1, 1}},
      {"OneWide", "x.bmp", picture(1, 60), {1, 60}},
      {"OneHigh", "x.bmp", picture(60, 1), {60, 1}},
      {"TwoByTwo", "x.bmp", picture(2, 2), {2, 2}},
      {"TwentyBy100", "x.bmp", picture(20, 100), {20, 100}},
      {"TwentyOneSquare", "x.bmp", picture(21, 21), {21, 21}},
      {"OneChannel", "x.bmp", picture(40, 30, 1), {40, 30}},
      {"FourChannels", "x.bmp", picture(40, 30, 4), {40, 30}},
  };
}

class StillBadInputTest : public ::testing::TestWithParam<StillCase> {};

TEST_P(StillBadInputTest, SelectingTheEntryEstimatesAPointOrDoesNothing) {
  const StillCase& row = GetParam();
  TempFolder folder;
  row.make(folder);
  testing::WriteText(folder / "x.txt", "\n\n\n\n1 1\n");  // ground truth for a processed picture
  DialogRig rig(folder.path().string());
  ASSERT_EQ(testing::ListEntries(*rig.dialog), std::vector<std::string>{row.listed});
  rig.dialog->Control(IDC_PROC_TIME)->setProperty("text", "before");

  rig.dialog->m_listImage->setCurrentRow(0);

  const CTrellonDlg& dialog = *rig.dialog;
  if (row.processed.empty()) {
    EXPECT_FALSE(dialog.m_pSourceImage->HasImage()) << "the picture area turns black";
    EXPECT_FALSE(dialog.m_pWorkImage->HasImage()) << "no estimate was run";
    EXPECT_EQ(dialog.ControlText(IDC_PROC_TIME), "before");
    EXPECT_TRUE(dialog.m_vecDistance.empty());
    EXPECT_EQ(rig.dialog->RunStillImage(0), 0) << "a batch would end here";
    return;
  }
  const cv::Mat& source = *dialog.m_pSourceImage;
  EXPECT_EQ(source.size(), row.processed);
  EXPECT_EQ(source.type(), CV_8UC3) << "every picture is read as 8-bit colour";
  EXPECT_NE(dialog.ControlText(IDC_PROC_TIME), "before");
  // The estimate is the pipeline's for this picture alone, and it is scored against (1, 1).
  VanishingPointEstimator fresh;
  fresh.Process(cv::imread(folder / "x.bmp", cv::IMREAD_COLOR));
  const VanishingPoint estimate = dialog.m_pEstimator->vanishingPoint;
  EXPECT_EQ(estimate, fresh.vanishingPoint);
  EXPECT_EQ(dialog.m_vecDistance, std::vector<float>{PointDistance(1, 1, estimate.x, estimate.y)});
  EXPECT_EQ(rig.dialog->RunStillImage(0), 1);
}

INSTANTIATE_TEST_SUITE_P(Entries, StillBadInputTest, ::testing::ValuesIn(StillCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- Batch over damaged entries and malformed ground truth --------------------------------

// Bytes that are no text: every value, line ends and zero bytes among them.
std::string Garbage(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

TEST(BatchBadInputTest, ReportAndResultAreWhatTheEvaluationCodeMakesOfTheEntries) {
  constexpr size_t kTenMegabytes = 10 << 20;
  TempFolder folder;
  const std::string scene = Bmp(64, 48);
  const auto picture = [&](const std::string& name, const std::string& truth) {
    Put(folder, name + ".bmp", scene);
    Put(folder, name + ".txt", truth);
  };
  picture("a01-crlf", "a\r\nb\r\nc\r\nd\r\n30 20\r\n");
  picture("a02-four-lines", "a\nb\nc\n30 20\n");
  picture("a03-one-number", "\n\n\n\n30\n");
  picture("a04-negative", "\n\n\n\n-30 20\n");
  picture("a05-zero", "\n\n\n\n0 120\n");
  picture("a06-long-first-line", std::string(kTenMegabytes, 'x') + "\n\n\n\n12 34\n");
  // Numbers of five million digits saturate to the largest int: a valid, far-away point whose
  // cross lies outside the picture.
  picture("a07-long-numbers", "\n\n\n\n" + std::string(kTenMegabytes / 2, '9') + " " +
                                  std::string(kTenMegabytes / 2, '7') + "\n");
  picture("a08-garbage", Garbage(4096));
  Put(folder, "a09-truth-is-folder.bmp", scene);
  fs::create_directory(folder.path() / "a09-truth-is-folder.txt");
  Put(folder, "a09b-truth-is-pipe.bmp", scene);
  PutPipe(folder / "a09b-truth-is-pipe.txt");
  Put(folder, "a10-png.bmp", Encoded(testing::MakeScene(64, 48, 2), ".png"));
  Put(folder, "a10-png.txt", "\n\n\n\n5 5\n");
  Put(folder, "a11-tiny.bmp", Encoded(Noise(1, 1, 3), ".bmp"));
  Put(folder, "a11-tiny.txt", "\n\n\n\n1 1\n");
  Put(folder, "a12-gray.bmp", Encoded(Noise(40, 30, 1), ".bmp"));
  Put(folder, "a12-gray.txt", "\n\n\n\n7 8\n");
  // The first entry that cannot be loaded ends the batch: b01 is never reached.
  Put(folder, "a13-cut.bmp", scene.substr(0, 30));
  picture("b01-after-the-end", "\n\n\n\n30 20\n");
  DialogRig rig(folder.path().string());
  const std::vector<std::string> entries = testing::ListEntries(*rig.dialog);
  ASSERT_EQ(entries.size(), 15u);

  rig.dialog->OnBnClickedBatchTest();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));

  // The same walk with the evaluation code: one estimator in list order, as the batch does.
  VanishingPointEstimator estimator;
  std::vector<float> distances;
  std::vector<std::string> scored;
  for (const std::string& entry : entries) {
    const cv::Mat loaded = IsFolderEntry(entry) ? cv::Mat() : cv::imread(entry, cv::IMREAD_COLOR);
    if (loaded.empty()) break;
    estimator.Process(loaded);
    int x = 0, y = 0;
    if (ReadGroundTruth(entry, &x, &y) == 0) continue;
    distances.push_back(
        PointDistance(x, y, estimator.vanishingPoint.x, estimator.vanishingPoint.y));
    scored.push_back(entry);
  }
  EXPECT_EQ(scored, (std::vector<std::string>{"a01-crlf.bmp", "a06-long-first-line.bmp",
                                              "a07-long-numbers.bmp", "a10-png.bmp", "a11-tiny.bmp",
                                              "a12-gray.bmp"}));
  EXPECT_EQ(rig.dialog->m_vecDistance, distances);
  EXPECT_EQ(testing::ReadText(ReportPath()), FormatDistanceReport(distances));
  EXPECT_EQ(rig.dialog->ControlText(IDC_BATCH_RESULT).toStdString(),
            FormatBatchResult(SumDistances(distances), static_cast<int>(distances.size())));
  EXPECT_TRUE(fs::exists(folder / "b01-after-the-end.txt")) << "ground truth is only read";
}

// ----- Video files: broken, empty, upper-case and fake ---------------------------------------

// Counts the frames the pipeline processed (the preprocessing saves "original.bmp" once each).
class FrameCounter : public GuiInspection {
 public:
  FrameCounter() : GuiInspection(OutputFolder(), [](const std::string&) {}) {}
  void Save(const std::string& name, const cv::Mat& image) override {
    if (name == "original.bmp") ++frames;
    GuiInspection::Save(name, image);
  }
  int frames = 0;
};

struct VideoCase {
  const char* name;
  const char* file;
  // Writes the file; false when this OpenCV cannot make it.
  std::function<bool(const std::string& path)> make;
  int minFrames;
  int maxFrames;
};

std::vector<VideoCase> VideoCases() {
  return {
      {"CutAfterItsFirstFrames", "cut.avi",
       [](const std::string& path) {
         if (!testing::WriteVideo(path, "MJPG", 30)) return false;
         fs::resize_file(path, fs::file_size(path) / 3);
         return true;
       },
       1, 29},
      // The frames before the cut, and no more: the frame the cut runs through is no frame.
      {"CutInsideItsLastFrame", "cut-last.avi",
       [](const std::string& path) {
         if (!testing::WriteVideo(path, "MJPG", 6)) return false;
         const std::string bytes = testing::ReadText(path);
         fs::resize_file(path, bytes.rfind("00dc", bytes.rfind("idx1")) + 100);
         return true;
       },
       5, 5},
      // One damaged byte in the frame index, the first frame's offset: every frame still plays.
      {"FlippedIndexByte", "flipped.avi",
       [](const std::string& path) {
         if (!testing::WriteVideo(path, "MJPG", 6)) return false;
         std::string bytes = testing::ReadText(path);
         const size_t offset = bytes.rfind("idx1") + 16;
         bytes[offset] = static_cast<char>(bytes[offset] ^ 0x40);
         testing::WriteText(path, bytes);
         return true;
       },
       6, 6},
      {"ZeroFrames", "empty.avi",
       [](const std::string& path) { return testing::WriteVideo(path, "MJPG", 0); }, 0, 0},
      // Written under a lower-case name (the writer picks its container by the extension).
      {"UpperCaseWmv", "CLIP.WMV",
       [](const std::string& path) {
         const std::string lower = path + ".wmv";
         if (!testing::WriteVideo(lower, "WMV2", 4) && !testing::WriteVideo(lower, "WMV1", 4)) {
           return false;
         }
         fs::rename(lower, path);
         return true;
       },
       4, 4},
      {"TextNamedAvi", "notes.avi",
       [](const std::string& path) {
         testing::WriteText(path, "RIFF but not really\n");
         return true;
       },
       0, 0},
      {"NamedPipe", "pipe.avi",
       [](const std::string& path) {
         PutPipe(path);
         return true;
       },
       0, 0},
  };
}

class VideoBadInputTest : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoBadInputTest, TheLoopEndsQuietlyAndTheButtonsComeBack) {
  const VideoCase& row = GetParam();
  TempFolder folder;
  const std::string path = folder / row.file;
  // The pinned OpenCV writes every format below; a lost codec is a fault of the stack, not a pass.
  ASSERT_TRUE(row.make(path)) << "this OpenCV cannot write " << row.file;
  auto owned = std::make_unique<FrameCounter>();
  FrameCounter* counter = owned.get();
  DialogRig rig(folder.path().string(), std::move(owned));
  rig.dialogs->files.push_back(path);

  rig.dialog->OnBnClickedAvi();
  ASSERT_EQ(rig.dialog->ControlText(IDC_AVI), "Stop AVI") << "the file type is accepted";
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kVideoTimer); }));

  EXPECT_GE(counter->frames, row.minFrames);
  EXPECT_LE(counter->frames, row.maxFrames);
  EXPECT_TRUE(rig.dialogs->messages.empty());
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI");
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI_FILE_NAME), "AVI File Name :");
  EXPECT_TRUE(rig.dialog->Control(IDC_CAM)->isEnabled());
  EXPECT_TRUE(rig.dialog->Control(IDC_AVI)->isEnabled());
  EXPECT_FALSE(rig.dialog->m_pAviCapture->source) << "the file is released";
}

INSTANTIATE_TEST_SUITE_P(Files, VideoBadInputTest, ::testing::ValuesIn(VideoCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- The listed folder vanishes ------------------------------------------------------------

TEST(VanishedFolderTest, RunsFindNothingAndTheBatchEndsWithAnEmptyReport) {
  TempFolder parent;
  const fs::path listed = parent.path() / "pictures";
  fs::create_directory(listed);
  Put(parent, "pictures/a.bmp", Bmp(64, 48));
  Put(parent, "pictures/a.txt", "\n\n\n\n30 20\n");
  Put(parent, "pictures/b.bmp", Bmp(64, 48));
  DialogRig rig(listed.string());
  ASSERT_EQ(testing::ListEntries(*rig.dialog), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  fs::remove_all(listed);

  rig.dialog->m_listImage->setCurrentRow(1);
  EXPECT_FALSE(rig.dialog->m_pSourceImage->HasImage());
  rig.dialog->OnBnClickedDeleteImage();  // the file is gone already: nothing to do

  rig.dialog->OnBnClickedBatchTest();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));
  EXPECT_TRUE(rig.dialog->m_vecDistance.empty());
  EXPECT_EQ(testing::ReadText(ReportPath()), "") << "the report goes to the output folder";
  EXPECT_EQ(rig.dialog->ControlText(IDC_BATCH_RESULT).toStdString(), kNoScoreText);

  // A folder of the same name made again is a new folder: the list names resolve against the
  // vanished one, as they were listed, until the person loads a folder.
  fs::create_directory(listed);
  Put(parent, "pictures/a.bmp", Bmp(64, 48));
  rig.dialog->m_listImage->setCurrentRow(0);
  EXPECT_FALSE(rig.dialog->m_pSourceImage->HasImage());
  rig.dialog->OnBnClickedDeleteImage();
  EXPECT_TRUE(fs::exists(listed / "a.bmp")) << "nothing outside the listed folder is deleted";
  rig.dialogs->folders.push_back(listed.string());
  rig.dialog->OnBnClickedImageLoad();
  rig.dialog->m_listImage->setCurrentRow(0);
  EXPECT_TRUE(rig.dialog->m_pSourceImage->HasImage());
}

}  // namespace
}  // namespace trellon
