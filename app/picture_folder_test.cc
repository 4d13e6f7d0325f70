// Nothing the program writes lands in the picture folder, although it is the working directory:
// after a still run with Debug on, a batch, a video played from there, both list tools and a
// collection run over it, the folder holds exactly what the test put there, byte for byte, and
// the output folder holds what was written.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <map>

#include "app/dialog_test_support.h"
#include "app/platform/window_timers.h"
#include "pipeline/debug_switch.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::TempFolder;

// Every file and folder under `root` with its contents (empty for a folder).
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    contents[name] = entry.is_directory() ? "" : testing::ReadText(entry.path().string());
  }
  return contents;
}

TEST(PictureFolderTest, RunsBatchVideoAndDatasetToolsWriteNothingBesideThePictures) {
  TempFolder pictures;
  testing::WritePicture(pictures / "a.bmp", 64, 48, 0);
  testing::WriteGroundTruthFile(pictures / "a.txt", 30, 20);
  testing::WritePicture(pictures / "b.bmp", 64, 48, 1);
  fs::create_directory(pictures.path() / "sub");
  testing::WritePicture(pictures / "sub/inside.bmp", 32, 24);
  ASSERT_TRUE(testing::WriteVideo(pictures / "clip.avi", "MJPG", 3));
  const std::map<std::string, std::string> before = Contents(pictures.path());
  const fs::path output = OutputFolder();
  fs::remove_all(output);
  DialogRig rig(pictures.path().string());
  ASSERT_EQ(fs::canonical(fs::current_path()), fs::canonical(pictures.path()));
  static_cast<QCheckBox*>(rig.dialog->Control(IDC_DEBUG))->setChecked(true);
  rig.dialog->OnBnClickedDebug();
  ASSERT_EQ(g_bDebug, 1);

  rig.dialog->m_listImage->setCurrentRow(0);
  rig.dialog->OnBnClickedBatchTest();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));
  rig.dialogs->files.push_back(pictures / "clip.avi");
  rig.dialog->OnBnClickedAvi();
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kVideoTimer); }));
  ASSERT_TRUE(rig.RunDatasetTools(pictures.path().string()));
  rig.dialog->m_pEstimator->FinishInspectionImages();
  rig.dialog->m_pInspection->Flush();

  EXPECT_EQ(Contents(pictures.path()), before);
  // What was written went to the output folder: the mark, a debug-only bitmap, the report, the
  // image list.
  for (const char* name :
       {"VP mark.bmp", "Line Dense Inverse.bmp", "VP_Distance.txt", "ImageList.txt"}) {
    EXPECT_TRUE(fs::exists(output / name)) << name;
  }
}

}  // namespace
}  // namespace trellon
