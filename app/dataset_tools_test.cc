// The dataset tools behind the hidden buttons: both forms of "ImageList.txt", the collection pass,
// and the cancelled chooser.
#include <gtest/gtest.h>

#include <QListWidget>
#include <algorithm>

#include "app/dialog_test_support.h"
#include "app/platform/window_timers.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::TempFolder;

std::string ListPath() { return (fs::path(OutputFolder()) / "ImageList.txt").string(); }

// Sorting removes the dependence on directory order, which the file system decides. Upper-case
// letters sort before lower-case ones, so "B.BMP" comes ahead of "a.bmp". Reading by line drops
// the line ends but keeps trailing spaces.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(DatasetToolsTest, ListToolsWriteTheAnnotatedAndThePlainFormOfTheBitmapsOfAFolder) {
  TempFolder work;
  TempFolder pos;
  // Empty files are enough because the list is made from names. The set covers an upper-case
  // extension, another picture type, and ".bmp" in the middle of a name.
  testing::WriteText(pos / "a.bmp", "");
  testing::WriteText(pos / "B.BMP", "");
  testing::WriteText(pos / "c.jpg", "");
  testing::WriteText(pos / "d.bmp.txt", "");
  fs::create_directory(pos.path() / "e.bmp");  // a folder named like a bitmap is listed too
  DialogRig rig(work.path().string());
  const std::string folder = pos.path().string();

  // Each click takes its answer from this queue, so a folder is queued before every run that
  // should not be cancelled.
  rig.dialogs->folders.push_back(folder);
  rig.dialog->OnBnClickedImageListTxt();
  const std::string annotated = testing::ReadText(ListPath());
  EXPECT_EQ(SortedLines(annotated), (std::vector<std::string>{folder + "/B.BMP 1 0 0 31 23 ",
                                                              folder + "/a.bmp 1 0 0 31 23 ",
                                                              folder + "/e.bmp 1 0 0 31 23 "}));
  // The final line end has to be checked on the raw text, since the sorted lines no longer contain
  // it.
  EXPECT_EQ(annotated.substr(annotated.size() - 5), " 23 \n") << "every line ends '23 ' + line end";

  rig.dialogs->folders.push_back(folder);
  rig.dialog->OnBnClickedImageListTxt2();  // replaces the annotated list
  EXPECT_EQ(SortedLines(testing::ReadText(ListPath())),
            (std::vector<std::string>{folder + "/B.BMP", folder + "/a.bmp", folder + "/e.bmp"}));

  // A folder without bitmaps leaves an empty list; a cancelled chooser writes nothing.
  TempFolder empty;
  rig.dialogs->folders.push_back(empty.path().string());
  rig.dialog->OnBnClickedImageListTxt();
  // Size 0 shows that the previous list was overwritten, not merely left alone.
  EXPECT_EQ(fs::file_size(ListPath()), 0u);
  // The marker text would be lost if the cancelled run wrote even an empty list.
  testing::WriteText(ListPath(), "kept");
  rig.dialog->OnBnClickedImageListTxt2();
  EXPECT_EQ(testing::ReadText(ListPath()), "kept");
}

TEST(DatasetToolsTest, CollectionRunsOverTheListWithoutTouchingTheBatchResult) {
  TempFolder pictures;
  testing::WritePicture(pictures / "a.bmp", 32, 24);
  // Only the first picture gets ground truth, so a pass over both must yield exactly one distance.
  testing::WriteGroundTruthFile(pictures / "a.txt", 10, 10);
  testing::WritePicture(pictures / "b.bmp", 32, 24);
  DialogRig rig(pictures.path().string());
  const fs::path report = fs::path(OutputFolder()) / "VP_Distance.txt";
  // A report left by an earlier run would spoil the check for its absence below.
  fs::remove(report);

  rig.dialog->OnBnClickedDbCollection();  // cancelled: no collection
  // The handler clears the folder before looking at the answer, and starts the timer only for a
  // chosen folder.
  EXPECT_EQ(rig.dialog->m_strCollectFolder, "");
  EXPECT_FALSE(rig.dialog->timers().IsActive(kCollectionTimer));

  TempFolder target;
  rig.dialogs->folders.push_back(target.path().string());
  rig.dialog->OnBnClickedDbCollection();
  EXPECT_EQ(rig.dialog->m_strCollectFolder, target.path().string());
  // The pass advances on timer ticks, so its results can be checked only once the timer has
  // stopped.
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kCollectionTimer); }));

  EXPECT_EQ(rig.dialog->m_vecDistance.size(), 1u) << "both entries ran, one had ground truth";
  EXPECT_EQ(CTrellonDlg::SharedListIndex(), 0);
  EXPECT_FALSE(fs::exists(report)) << "a collection writes no report";
  EXPECT_EQ(rig.dialog->ControlText(IDC_BATCH_RESULT), "");
  EXPECT_TRUE(fs::is_empty(target.path())) << "nothing is stored in the collection folder";
}

}  // namespace
}  // namespace trellon
