// An output folder that cannot be made: its parent is a regular file, which stops root too (a
// folder without write permission would not). Runs, the batch, the video loop and the dataset
// tools all go on as usual, and every write fails; the console names the inspection bitmaps'
// failure once.
//
// The output folder is decided at its first call, so this program decides it while it starts,
// before the shared test environment picks a writable one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QListWidget>

#include "app/dialog_test_support.h"
#include "app/platform/window_timers.h"
#include "evaluation/distance_report.h"
#include "pipeline/debug_switch.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::TempFolder;

// A regular file in the temporary folder, the output folder below it; the file goes at exit.
class BlockedOutputFolder {
 public:
  BlockedOutputFolder() {
    std::string pattern = (fs::temp_directory_path() / "trellon-not-a-folder-XXXXXX").string();
    close(mkstemp(pattern.data()));
    file_ = pattern;
    setenv("TRELLON_OUTPUT_DIR", (file_ / "output").c_str(), 1);
    OutputFolder();
  }
  ~BlockedOutputFolder() {
    std::error_code ignored;
    fs::remove(file_, ignored);
  }
  const fs::path& file() const { return file_; }

 private:
  fs::path file_;
};

const BlockedOutputFolder kBlocked;

void WriteScoredPictures(const TempFolder& pictures) {
  testing::WritePicture(pictures / "a.bmp", 64, 48, 0);
  testing::WriteGroundTruthFile(pictures / "a.txt", 30, 20);
  testing::WritePicture(pictures / "b.bmp", 64, 48, 1);
  testing::WriteGroundTruthFile(pictures / "b.txt", 10, 40);
}

// The blocking file is still the empty regular file it was, and the picture folder holds only
// what the test put there.
void ExpectNothingWritten(const TempFolder& pictures, size_t entries) {
  EXPECT_EQ(fs::path(OutputFolder()), kBlocked.file() / "output");
  EXPECT_TRUE(fs::is_regular_file(kBlocked.file()));
  EXPECT_EQ(fs::file_size(kBlocked.file()), 0u);
  EXPECT_EQ(static_cast<size_t>(
                std::distance(fs::directory_iterator(pictures.path()), fs::directory_iterator())),
            entries);
}

TEST(UnwritableOutputTest, StillRunWithDebugAndTheBatchScoreAsUsual) {
  TempFolder pictures;
  WriteScoredPictures(pictures);
  DialogRig rig(pictures.path().string());
  ASSERT_EQ(g_bDebug, 1) << "every inspection bitmap is attempted";

  rig.dialog->m_listImage->setCurrentRow(0);
  EXPECT_TRUE(rig.dialog->m_pSourceImage->HasImage());
  EXPECT_EQ(rig.dialog->m_vecDistance.size(), 1u);

  rig.dialog->OnBnClickedBatchTest();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));
  const std::vector<float>& distances = rig.dialog->m_vecDistance;
  ASSERT_EQ(distances.size(), 2u) << "the batch went through both pictures";
  EXPECT_EQ(rig.dialog->ControlText(IDC_BATCH_RESULT).toStdString(),
            FormatBatchResult(distances[0] + distances[1], 2));
  EXPECT_EQ(CTrellonDlg::SharedListIndex(), 0);
  rig.dialog->m_pInspection->Flush();
  const std::string& console = rig.console;
  const std::string line = "cannot write the inspection bitmap " +
                           (kBlocked.file() / "output" / "original.bmp").string() +
                           ": Not a directory; the run goes on, and further bitmaps failing so "
                           "are not named\n";
  const size_t said = console.find(line);
  EXPECT_NE(said, std::string::npos) << console;
  EXPECT_EQ(console.find("cannot write", said + 1), std::string::npos) << console;
  ExpectNothingWritten(pictures, 4);
}

TEST(UnwritableOutputTest, VideoLoopAndDatasetToolsGoOn) {
  TempFolder pictures;
  WriteScoredPictures(pictures);
  const std::string video = pictures / "clip.avi";
  ASSERT_TRUE(testing::WriteVideo(video, "MJPG", 3));
  DialogRig rig(pictures.path().string());

  rig.dialogs->files.push_back(video);
  rig.dialog->OnBnClickedAvi();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kVideoTimer); }));
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI");
  EXPECT_EQ(rig.dialog->m_pWorkImage->width(), 640) << "frames were processed";

  ASSERT_TRUE(rig.RunDatasetTools(pictures.path().string()));
  EXPECT_EQ(rig.dialog->m_vecDistance.size(), 2u) << "the collection ran both pictures";
  ExpectNothingWritten(pictures, 5);
}

}  // namespace
}  // namespace trellon
