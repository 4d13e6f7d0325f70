// The dialog's "Method" choice: below the right-hand column, moving none of its controls; the
// still run goes through the chosen method, and only the method that runs shows its windows;
// choosing another method runs the selected picture again, and the line below the choice tells
// the latest estimate, how far it lies from the ground truth and, for fused, whose point it took.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <opencv2/imgcodecs.hpp>
#include <set>

#include "app/dialog_test_support.h"
#include "app/estimate_line.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::TempFolder;

// Records the windows a run shows instead of opening them.
class WindowRecorder : public GuiInspection {
 public:
  // The print function is an empty lambda rather than null, because a null one would send the
  // lines to the console.
  WindowRecorder() : GuiInspection(OutputFolder(), [](const std::string&) {}) {}
  // Does not call the base method, so no image window opens. The name is recorded before any look
  // at the picture, so an empty image counts as shown too.
  void Show(const std::string& window, const cv::Mat&) override { shown->insert(window); }
  // Shared, because the recorder itself is moved into the rig: a test keeps its own pointer to the
  // set and reads it while the dialog owns the recorder.
  std::shared_ptr<std::set<std::string>> shown = std::make_shared<std::set<std::string>>();
};

// Finds the box by type and object name together; if either changes, the result is null.
QComboBox* MethodCombo(CTrellonDlg& dialog) { return dialog.findChild<QComboBox*>("methodCombo"); }

TEST(MethodChoiceTest, SitsBelowTheRightColumnAndStartsWithTheDefault) {
  TempFolder folder;
  DialogRig rig(folder.path().string());
  QComboBox* combo = MethodCombo(*rig.dialog);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), kMethodCount);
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

// Runs the same frame with smoothing off and then on, and expects the same marked picture both
// times. The smoother exists only while the box is checked: null before, present with the default
// frame count while checked, null again after.
TEST(MethodChoiceTest, SmoothSitsBesideMethodOffAndSteadiesFramesOnlyWhenChecked) {
  TempFolder folder;
  DialogRig rig(folder.path().string());
  auto* smooth = rig.dialog->findChild<QCheckBox*>("smoothCheck");
  ASSERT_NE(smooth, nullptr);
  EXPECT_FALSE(smooth->isChecked());
  EXPECT_EQ(rig.dialog->smoother(), nullptr) << "the frame run unchanged";
  const QRect label = rig.dialog->findChild<QWidget*>("methodLabel")->geometry();
  EXPECT_GE(smooth->geometry().left(), label.right()) << "beside the Method label";
  for (QWidget* child : rig.dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child == smooth || !child->isVisible()) continue;
    EXPECT_FALSE(child->geometry().intersects(smooth->geometry()))
        << child->objectName().toStdString();
  }
  const cv::Mat frame = cv::imread(testing::ScenePicture(testing::kDemoScenes, 0).string());
  ASSERT_EQ(rig.dialog->RunFrame(&frame), 1);
  // Copying a cv::Mat shares its pixels, so the clone is what keeps this picture apart from
  // whatever the second run draws.
  const cv::Mat plain = rig.dialog->m_pWorkImage->image().clone();
  smooth->setChecked(true);
  ASSERT_NE(rig.dialog->smoother(), nullptr);
  EXPECT_EQ(rig.dialog->smoother()->frames(), kDefaultSmoothFrames);
  // One frame alone: its median is its own point, the marked frame the same.
  ASSERT_EQ(rig.dialog->RunFrame(&frame), 1);
  // NORM_INF is the largest difference of any pixel value, so 0 means that the two pictures are
  // identical.
  EXPECT_EQ(cv::norm(rig.dialog->m_pWorkImage->image(), plain, cv::NORM_INF), 0);
  smooth->setChecked(false);
  EXPECT_EQ(rig.dialog->smoother(), nullptr);
}

TEST(MethodChoiceTest, TheStillRunUsesTheChosenMethodAndShowsItsOwnWindows) {
  TempFolder folder;
  fs::copy_file(testing::ScenePicture(testing::kDemoScenes, 0), folder.path() / "a.bmp");
  auto recorder = std::make_unique<WindowRecorder>();
  // Taken before the recorder is moved into the rig, after which `recorder` is null.
  const auto shown = recorder->shown;
  DialogRig rig(folder.path().string(), std::move(recorder));

  rig.dialog->m_listImage->setCurrentRow(0);  // edges, Debug on
  EXPECT_EQ(shown->count("canny"), 1u);
  EXPECT_EQ(shown->count("Texture votes"), 0u);

  // Emptied before each change of method, so that the counts below tell only of the new method's
  // windows.
  shown->clear();
  MethodCombo(*rig.dialog)->setCurrentText("texture");
  EXPECT_EQ(rig.dialog->method(), EstimationMethod::kTexture);
  // The choice above may already have run the selected picture. The names are kept in a set, so a
  // second run still leaves each count at 1, and a count of 0 holds for both runs.
  ASSERT_EQ(rig.dialog->RunStillImage(0), 1);
  EXPECT_EQ(shown->count("canny"), 0u) << "the edge method did not run";
  EXPECT_EQ(shown->count("Texture votes"), 1u);
  EXPECT_EQ(shown->count("VP estimation"), 1u);

  shown->clear();
  MethodCombo(*rig.dialog)->setCurrentText("surface");
  EXPECT_EQ(rig.dialog->method(), EstimationMethod::kSurface);
  ASSERT_EQ(rig.dialog->RunStillImage(0), 1);
  EXPECT_EQ(shown->count("canny"), 0u) << "the edge method did not run";
  EXPECT_EQ(shown->count("Texture votes"), 0u) << "the texture estimator did not run";
  EXPECT_EQ(shown->count("Surface"), 1u);
  EXPECT_EQ(shown->count("VP estimation"), 1u);
}

// Found by object name like the combo box; the tests check it for null before they use it.
QLabel* EstimateLineLabel(CTrellonDlg& dialog) { return dialog.findChild<QLabel*>("estimateLine"); }

TEST(MethodChoiceTest, ChoosingAMethodRunsTheSelectedPictureAgainAndTheLineTellsItsEstimate) {
  TempFolder folder;
  fs::copy_file(testing::ScenePicture(testing::kDemoScenes, 0), folder.path() / "a.bmp");
  // The ground truth goes beside the picture under the same stem, which is what gives the line a
  // distance to show.
  fs::copy_file(testing::ScenePicture(testing::kDemoScenes, 0).replace_extension(".txt"),
                folder.path() / "a.txt");
  auto recorder = std::make_unique<WindowRecorder>();
  const auto shown = recorder->shown;
  DialogRig rig(folder.path().string(), std::move(recorder));
  QLabel* line = EstimateLineLabel(*rig.dialog);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "") << "no estimate before the first run";

  rig.dialog->m_listImage->setCurrentRow(0);
  // A copy, since the later runs replace the estimator's result and this point is compared again
  // after the fused run.
  const EstimateResult edges = rig.dialog->methodEstimator_->result();
  ASSERT_TRUE(edges.found);
  const std::string edgeLine = line->text().toStdString();
  const std::string point = std::to_string(edges.point.x) + "," + std::to_string(edges.point.y);
  // With start position 0, rfind matches at the very beginning or not at all. The space after the
  // point keeps 312,14 from matching a line that begins 312,140, and requires that something
  // follows the point.
  EXPECT_EQ(edgeLine.rfind(point + " ", 0), 0u) << edgeLine;
  EXPECT_NE(edgeLine.find("px "), std::string::npos) << "scored against a.txt: " << edgeLine;

  for (const char* method : {"texture", "fused"}) {
    shown->clear();
    MethodCombo(*rig.dialog)->setCurrentText(method);
    EXPECT_EQ(shown->count("Texture votes"), 1u) << method << " did not run the picture";
    EXPECT_EQ(shown->count("VP estimation"), 1u) << method;
    // Each scored run adds one distance: edges made the first, texture makes 2 and fused 3. A
    // choice that did not run the picture, or ran it twice, would break the count.
    EXPECT_EQ(rig.dialog->m_vecDistance.size(), std::string(method) == "texture" ? 2u : 3u);
  }
  // Fused names whose point it took; the edge point is the edge estimator's own.
  const std::string fusedLine = line->text().toStdString();
  const FusedSource source = rig.dialog->methodEstimator_->fusedSource();
  ASSERT_NE(source, FusedSource::kNone) << fusedLine;
  EXPECT_NE(fusedLine.find(std::string("\u2192 ") + FusedSourceName(source)), std::string::npos)
      << fusedLine;
  // Only in this case must the fused point equal the one saved from the edge run; a texture point
  // or a mean may lie elsewhere.
  if (source == FusedSource::kEdges) {
    EXPECT_EQ(rig.dialog->methodEstimator_->result().point.x, edges.point.x);
    EXPECT_EQ(rig.dialog->methodEstimator_->result().point.y, edges.point.y);
  }

  // Nothing selected, or a batch under way: the choice alone changes.
  rig.dialog->OnBnClickedBatchTest();
  // Cleared after the batch has been started, so any window recorded from here on would come from
  // the change of method.
  shown->clear();
  MethodCombo(*rig.dialog)->setCurrentText("edges");
  EXPECT_TRUE(shown->empty()) << "ran beside the batch";
  EXPECT_EQ(rig.dialog->method(), EstimationMethod::kEdges);
  // The batch goes on by timer after the click returns, so the test lets it finish before the rig
  // and the folder go away.
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.dialog->timers().IsActive(kBatchTimer); }));
}

// Checks the exact text of the line and that it fits its label, using the last pixel of a 640 x
// 480 picture so that both coordinates have three digits.
TEST(MethodChoiceTest, TheEstimateLineIsShortEnoughForItsPlace) {
  EstimateLineFacts facts;
  facts.estimate.found = true;
  facts.estimate.point = VanishingPoint{639, 479};
  facts.width = 640;
  facts.height = 480;
  // The picture's diagonal is 800 pixels, so 8 pixels are 1.00%. 123.45 pixels are 15.43%, past
  // both rounding limits, and print as 123px 15.4%. 99.94 stays just below the pixel limit and
  // keeps its decimal. A distance of 0 is still a score and is printed, unlike a missing one.
  const struct {
    EstimationMethod method;
    FusedSource source;
    std::optional<float> distance;
    const char* line;
  } kCases[] = {
      {EstimationMethod::kEdges, FusedSource::kNone, 8.0f, "639,479 8.0px 1.00%"},
      {EstimationMethod::kEdges, FusedSource::kNone, std::nullopt, "639,479"},
      {EstimationMethod::kFused, FusedSource::kTexture, 123.45f,
       "639,479 123px 15.4% \u2192 texture"},
      {EstimationMethod::kFused, FusedSource::kEdges, 99.94f, "639,479 99.9px 12.5% \u2192 edges"},
      {EstimationMethod::kTexture, FusedSource::kNone, 0.0f, "639,479 0.0px 0.00%"},
  };
  TempFolder folder;
  DialogRig rig(folder.path().string());
  QLabel* label = EstimateLineLabel(*rig.dialog);
  ASSERT_NE(label, nullptr);
  rig.dialog->show();
  EXPECT_TRUE(rig.dialog->rect().contains(label->geometry())) << "inside the fitted window";
  for (const auto& c : kCases) {
    facts.method = c.method;
    facts.source = c.source;
    facts.distance = c.distance;
    EXPECT_EQ(EstimateLine(facts), c.line);
    // Measured in the label's own font. Reading the text as UTF-8 makes the arrow one character,
    // not three bytes.
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(QString::fromStdString(c.line)),
              label->width())
        << c.line << " is cut off";
  }
  // The facts still hold the last case's point and its distance of 0, so this also shows that a
  // missing estimate overrides both.
  facts.estimate.found = false;
  EXPECT_EQ(EstimateLine(facts), "no estimate");
  EXPECT_NE(EstimateLineTooltip(facts).find("found no vanishing point"), std::string::npos);

  // The tooltip times each stage, marking those beside the edge method.
  facts.estimate.found = true;
  // The first stage leaves out its `beside` flag and is expected without a star. 3.5 and 1.25 are
  // exact in binary, so two decimals print them without a rounding question.
  facts.estimate.stages = {{"edges_vote", 3.5}, {"texture_vote", 1.25, true}};
  const std::string tip = EstimateLineTooltip(facts);
  // The leading space is part of the match: it separates the stages from the sentence about the
  // method.
  EXPECT_NE(tip.find(" Stages in ms: edges_vote 3.50, texture_vote 1.25*; * beside the edge "
                     "method, on a helper thread."),
            std::string::npos)
      << tip;
}

}  // namespace
}  // namespace trellon
