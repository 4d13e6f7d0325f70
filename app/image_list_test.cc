// The image list: folder listing order and count, the chooser's cancel, selection runs the
// still-image run and scores it, "Delete Image" and exactly what it deletes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <set>

#include "app/dialog_test_support.h"
#include "evaluation/point_distance.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::ListEntries;
using testing::TempFolder;

// A rig built with a folder starts with its list filled. Later loads take the chooser's answer
// from `folders`, so a path is queued before each click.
TEST(ImageListTest, ListsBitmapsSortedIgnoringCaseWithFoldersBracketedAndCounts) {
  TempFolder pictures;
  for (const char* name : {"b.bmp", "A.bmp", "c.BMP"})
    testing::WritePicture(pictures / name, 32, 24);
  testing::WriteText(pictures / "notes.txt", "not a picture");
  testing::WriteText(pictures / "d.jpg", "not listed either");
  DialogRig rig(pictures.path().string());

  EXPECT_EQ(ListEntries(*rig.dialog), (std::vector<std::string>{"A.bmp", "b.bmp", "c.BMP"}));
  EXPECT_EQ(rig.dialog->ControlText(IDC_NUM_IMAGE), "3");
  // Both sides go through canonical because the temporary path may hold a symbolic link that the
  // reported working directory has already resolved.
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(pictures.path()))
      << "the listed folder is the working directory";

  // A sub-folder whose name matches is listed in brackets; a folder without match lists nothing.
  TempFolder other;
  fs::create_directory(other.path() / "old.bmp");
  rig.dialogs->folders.push_back(other.path().string());
  rig.dialog->OnBnClickedImageLoad();
  EXPECT_EQ(ListEntries(*rig.dialog), (std::vector<std::string>{"[old.bmp]"}));
  // The same folder is loaded again with its one match gone: an empty result must still clear the
  // old entry.
  fs::remove(other.path() / "old.bmp");
  rig.dialogs->folders.push_back(other.path().string());
  rig.dialog->OnBnClickedImageLoad();
  EXPECT_TRUE(ListEntries(*rig.dialog).empty());
  EXPECT_EQ(rig.dialog->ControlText(IDC_NUM_IMAGE), "0");
  EXPECT_EQ(rig.dialogs->titles.back(), "폴더를 선택하세요.");
}

TEST(ImageListTest, WithoutTheFixedStartFolderTheStartDirectoryIsListed) {
  TempFolder started;
  testing::WritePicture(started / "here.bmp", 32, 24);
  // Set before the rig is built: a start folder that cannot be made current leaves this directory
  // in place, and FillPictureList then lists ".".
  fs::current_path(started.path());
  ASSERT_FALSE(fs::exists(fs::u8path("D:/Research/보도검출/논문쓰자/Experiment/time")));

  DialogRig rig("");  // the dialog's own start folder

  EXPECT_EQ(ListEntries(*rig.dialog), (std::vector<std::string>{"here.bmp"}));
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(started.path()));
}

TEST(ImageListTest, CancelledChooserKeepsListCountAndWorkingDirectory) {
  TempFolder pictures;
  testing::WritePicture(pictures / "one.bmp", 32, 24);
  DialogRig rig(pictures.path().string());
  const fs::path before = fs::current_path();

  // FillPictureList returns on an empty folder before it changes directory, clears the list or
  // writes the count.
  rig.dialog->OnBnClickedImageLoad();  // no folder scripted: the person cancels

  EXPECT_EQ(ListEntries(*rig.dialog), (std::vector<std::string>{"one.bmp"}));
  EXPECT_EQ(rig.dialog->ControlText(IDC_NUM_IMAGE), "1");
  EXPECT_EQ(fs::current_path(), before);
}

TEST(ImageListTest, SelectingAnEntryRunsTheEstimateShowsTimeAndRecordsTheDistance) {
  TempFolder pictures;
  testing::WritePicture(pictures / "road.bmp", 64, 48);
  testing::WriteGroundTruthFile(pictures / "road.txt", 30, 20);
  testing::WritePicture(pictures / "unscored.bmp", 64, 48, 1);
  DialogRig rig(pictures.path().string());
  // A mark left in the output folder by an earlier run would satisfy the exists check further
  // down.
  fs::remove(fs::path(OutputFolder()) / "VP mark.bmp");

  rig.dialog->m_listImage->setCurrentRow(0);  // road.bmp

  const QString time = rig.dialog->ControlText(IDC_PROC_TIME);
  bool isNumber = false;
  // toInt gives 0 for text it cannot read, so the range check alone would accept "abc"; the flag
  // tells the two apart.
  EXPECT_GE(time.toInt(&isNumber), 0);
  EXPECT_TRUE(isNumber) << "time read-out is a bare integer: " << time.toStdString();
  const VanishingPoint estimate = rig.dialog->m_pEstimator->vanishingPoint;
  ASSERT_EQ(rig.dialog->m_vecDistance.size(), 1u);
  // No tolerance is needed: the same function on the same two points gives the same value.
  EXPECT_EQ(rig.dialog->m_vecDistance[0], PointDistance(30, 20, estimate.x, estimate.y));
  EXPECT_EQ(rig.dialog->m_nBatchCount, 1);
  // The ground-truth cross is drawn white into the source picture.
  const cv::Mat& source = *rig.dialog->m_pSourceImage;
  // Three tips of the cross, each five pixels from the ground truth (30, 20): left, right and up.
  for (const cv::Point& p : {cv::Point(25, 20), cv::Point(35, 20), cv::Point(30, 15)}) {
    EXPECT_EQ(source.at<cv::Vec3b>(p), cv::Vec3b(255, 255, 255)) << "cross pixel " << p;
  }
  rig.dialog->m_pEstimator->FinishInspectionImages();
  rig.dialog->m_pInspection->Flush();
  EXPECT_TRUE(fs::exists(fs::path(OutputFolder()) / "VP mark.bmp"));
  EXPECT_FALSE(fs::exists(pictures.path() / "VP mark.bmp")) << "nothing is written beside pictures";

  // A picture without ground truth is processed but not scored.
  rig.dialog->m_listImage->setCurrentRow(1);
  EXPECT_TRUE(rig.dialog->m_pSourceImage->HasImage());
  EXPECT_EQ(rig.dialog->m_vecDistance.size(), 1u);
}

TEST(ImageListTest, RunStillImageRefusesIndicesOutsideTheList) {
  TempFolder pictures;
  testing::WritePicture(pictures / "a.bmp", 32, 24);
  DialogRig rig(pictures.path().string());
  // -1 is what currentRow reports with nothing selected; 1 equals the count of this one-entry
  // list, so it is the first index past the end.
  for (int index : {-1, 1}) {
    EXPECT_EQ(rig.dialog->RunStillImage(index), 0) << "index " << index;
  }
  EXPECT_FALSE(rig.dialog->m_pSourceImage->HasImage());
  EXPECT_EQ(rig.dialog->ControlText(IDC_PROC_TIME), "");
}

TEST(ImageListTest, DeleteRemovesTheFileKeepsItsNameAndSelectingItThenShowsNoPicture) {
  TempFolder pictures;
  testing::WritePicture(pictures / "a.bmp", 32, 24);
  testing::WritePicture(pictures / "b.bmp", 32, 24);
  DialogRig rig(pictures.path().string());

  rig.dialog->OnBnClickedDeleteImage();  // nothing selected: nothing happens
  EXPECT_TRUE(fs::exists(pictures.path() / "a.bmp"));

  rig.dialog->m_listImage->setCurrentRow(0);
  ASSERT_TRUE(rig.dialog->m_pSourceImage->HasImage());
  rig.dialog->OnBnClickedDeleteImage();

  EXPECT_FALSE(fs::exists(pictures.path() / "a.bmp"));
  EXPECT_TRUE(fs::exists(pictures.path() / "b.bmp"));
  EXPECT_EQ(ListEntries(*rig.dialog), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  EXPECT_EQ(rig.dialog->ControlText(IDC_NUM_IMAGE), "2");

  // Selecting row 0 while it is still current would emit no change and start no run, so the
  // selection moves to row 1 first.
  rig.dialog->m_listImage->setCurrentRow(1);
  rig.dialog->m_listImage->setCurrentRow(0);  // the deleted file again
  EXPECT_FALSE(rig.dialog->m_pSourceImage->HasImage()) << "the picture area turns black";
}

// Everything under `root`, symbolic links not followed, as paths relative to it.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // lexically_relative works on the path text alone, so a link is recorded under its own name
    // and not its target's.
    paths.insert(entry.path().lexically_relative(root).string());
  }
  return paths;
}

// Compares the stored name, not the shown text, since two entries can look alike on screen; gives
// -1 when none matches.
int RowOf(const CTrellonDlg& dialog, const std::string& name) {
  for (int i = 0; i < dialog.m_listImage->count(); ++i) {
    if (dialog.ListEntryName(i) == name) return i;
  }
  return -1;
}

TEST(ImageListTest, DeleteRemovesExactlyTheSelectedEntrysFileAndNoFolderOrNamesake) {
  TempFolder pictures, elsewhere;
  const std::string latin1 = "caf\xe9.bmp";        // not UTF-8: shown as "caf\uFFFD.bmp"
  const std::string twin = "caf\xef\xbf\xbd.bmp";  // the UTF-8 of that shown text
  // Each file contains its own name, so its text can later prove which of two look-alikes
  // survived.
  for (const std::string& name :
       {std::string("a.bmp"), std::string("A.bmp"), std::string("a.bmp.bmp"), std::string("a.txt"),
        std::string("[x.bmp]"), latin1, twin}) {
    testing::WriteText(pictures / name, name);
  }
  // The list shows this folder as "[x.bmp]", exactly the name of the real file above; inner.bmp
  // would reveal a recursive removal.
  fs::create_directory(pictures.path() / "x.bmp");
  testing::WriteText(pictures / "x.bmp/inner.bmp", "inner");
  testing::WriteText(elsewhere / "target.bmp", "target");
  fs::create_symlink(elsewhere.path() / "target.bmp", pictures.path() / "link.bmp");
  DialogRig rig(pictures.path().string());

  // `entry` is the listed name to select and `gone` the paths that must vanish; an empty `gone`
  // means the tree must stay whole.
  struct Deletion {
    std::string entry;
    std::vector<std::string> gone;
  };
  for (const Deletion& deletion :
       {Deletion{"[x.bmp]", {}}, Deletion{"a.bmp", {"a.bmp"}}, Deletion{latin1, {latin1}},
        Deletion{"link.bmp", {"link.bmp"}}}) {
    // Taken anew each round because earlier deletions have already shrunk the folder. Comparing
    // whole trees also catches the loss of a file the case does not name.
    std::set<std::string> expected = Tree(pictures.path());
    for (const std::string& name : deletion.gone) expected.erase(name);
    const int row = RowOf(*rig.dialog, deletion.entry);
    ASSERT_GE(row, 0) << deletion.entry << " is listed";
    rig.dialog->m_listImage->setCurrentRow(row);

    rig.dialog->OnBnClickedDeleteImage();

    EXPECT_EQ(Tree(pictures.path()), expected) << "deleting " << deletion.entry;
  }
  EXPECT_TRUE(fs::exists(elsewhere / "target.bmp")) << "a link's target is not the entry";
  // A deletion that went by the shown text would have removed this file in place of the Latin-1
  // one.
  EXPECT_EQ(testing::ReadText(pictures / twin), twin);
}

}  // namespace
}  // namespace trellon
