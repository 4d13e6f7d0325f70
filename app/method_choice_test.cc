// The dialog's "Method" choice: below the right-hand column, moving none of its controls; the
// still run goes through the chosen method, and only the method that runs shows its windows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <opencv2/imgcodecs.hpp>
#include <set>

#include "app/dialog_test_support.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::TempFolder;

// Records the windows a run shows instead of opening them.
class WindowRecorder : public GuiInspection {
 public:
  WindowRecorder() : GuiInspection(OutputFolder(), [](const std::string&) {}) {}
  void Show(const std::string& window, const cv::Mat&) override { shown->insert(window); }
  std::shared_ptr<std::set<std::string>> shown = std::make_shared<std::set<std::string>>();
};

QComboBox* MethodCombo(CTrellonDlg& dialog) { return dialog.findChild<QComboBox*>("methodCombo"); }

TEST(MethodChoiceTest, SitsBelowTheRightColumnAndStartsWithTheDefault) {
  TempFolder folder;
  DialogRig rig(folder.path().string());
  QComboBox* combo = MethodCombo(*rig.dialog);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), "edges");
  EXPECT_EQ(rig.dialog->method(), EstimationMethod::kEdges);
  const QRect deleteButton = rig.dialog->Control(IDC_DELETE_IMAGE)->geometry();
  EXPECT_GE(combo->geometry().top(), deleteButton.bottom()) << "below the column's last control";
  for (QWidget* child : rig.dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child == combo || !child->isVisible() || child->objectName() == "methodLabel") continue;
    EXPECT_FALSE(child->geometry().intersects(combo->geometry()))
        << child->objectName().toStdString();
  }
  rig.dialog->show();
  EXPECT_TRUE(rig.dialog->rect().contains(combo->geometry())) << "inside the fitted window";
}

TEST(MethodChoiceTest, SmoothSitsBesideMethodOffAndSteadiesFramesOnlyWhenChecked) {
  TempFolder folder;
  DialogRig rig(folder.path().string());
  auto* smooth = rig.dialog->findChild<QCheckBox*>("smoothCheck");
  ASSERT_NE(smooth, nullptr);
  EXPECT_FALSE(smooth->isChecked());
  EXPECT_EQ(rig.dialog->smoother(), nullptr) << "the frame run as specified";
  const QRect label = rig.dialog->findChild<QWidget*>("methodLabel")->geometry();
  EXPECT_GE(smooth->geometry().left(), label.right()) << "beside the Method label";
  for (QWidget* child : rig.dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child == smooth || !child->isVisible()) continue;
    EXPECT_FALSE(child->geometry().intersects(smooth->geometry()))
        << child->objectName().toStdString();
  }
  const cv::Mat frame = cv::imread(testing::ScenePicture(testing::kDemoScenes, 0).string());
  ASSERT_EQ(rig.dialog->RunFrame(&frame), 1);
  const cv::Mat plain = rig.dialog->m_pWorkImage->image().clone();
  smooth->setChecked(true);
  ASSERT_NE(rig.dialog->smoother(), nullptr);
  EXPECT_EQ(rig.dialog->smoother()->frames(), kDefaultSmoothFrames);
  // One frame alone: its median is its own point, the marked frame the same.
  ASSERT_EQ(rig.dialog->RunFrame(&frame), 1);
  EXPECT_EQ(cv::norm(rig.dialog->m_pWorkImage->image(), plain, cv::NORM_INF), 0);
  smooth->setChecked(false);
  EXPECT_EQ(rig.dialog->smoother(), nullptr);
}

TEST(MethodChoiceTest, TheStillRunUsesTheChosenMethodAndShowsItsOwnWindows) {
  TempFolder folder;
  fs::copy_file(testing::ScenePicture(testing::kDemoScenes, 0), folder.path() / "a.bmp");
  auto recorder = std::make_unique<WindowRecorder>();
  const auto shown = recorder->shown;
  DialogRig rig(folder.path().string(), std::move(recorder));

  rig.dialog->m_listImage->setCurrentRow(0);  // edges, Debug on
  EXPECT_EQ(shown->count("canny"), 1u);
  EXPECT_EQ(shown->count("Texture votes"), 0u);

  shown->clear();
  MethodCombo(*rig.dialog)->setCurrentText("texture");
  EXPECT_EQ(rig.dialog->method(), EstimationMethod::kTexture);
  ASSERT_EQ(rig.dialog->RunStillImage(0), 1);
  EXPECT_EQ(shown->count("canny"), 0u) << "the edge method did not run";
  EXPECT_EQ(shown->count("Texture votes"), 1u);
  EXPECT_EQ(shown->count("VP estimation"), 1u);
}

}  // namespace
}  // namespace trellon
