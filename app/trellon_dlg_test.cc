// The main dialog: start-up state, the Debug box and its console gate, the system menu's about
// entry, painting the picture area, and fitting the window to a frame.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <opencv2/highgui.hpp>

#include "app/dialog_test_support.h"
#include "app/platform/system_menu.h"
#include "app/platform/window_timers.h"
#include "pipeline/debug_switch.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::DialogRig;
using testing::TempFolder;

TEST(MainDialogTest, StartsWithDebugOnHiddenToolsAndTheBatchRowCutOff) {
  TempFolder folder;
  // The switch is a global that outlives a dialog, so it is set to 0 first; the 1 expected below
  // can then only come from the dialog's start-up.
  g_bDebug = 0;
  DialogRig rig(folder.path().string());
  // isVisible() is false for the children of a window that is not shown, so without this call the
  // hidden-tool checks would pass for any control.
  rig.dialog->show();

  EXPECT_EQ(g_bDebug, 1);
  EXPECT_TRUE(static_cast<QCheckBox*>(rig.dialog->Control(IDC_DEBUG))->isChecked());
  EXPECT_EQ(rig.dialog->windowTitle(), "Trellon");
  EXPECT_FALSE(rig.dialog->windowIcon().isNull());
  for (int id : {IDC_DB_COLLECTION, IDC_IMAGE_LIST_TXT, IDC_IMAGE_LIST_TXT2, IDC_HOGCASCADE}) {
    ASSERT_NE(rig.dialog->Control(id), nullptr) << id;
    EXPECT_FALSE(rig.dialog->Control(id)->isVisible()) << "control " << id << " stays hidden";
  }
  // The start-up fit cuts off everything below the AVI and CAM row; enlarging shows it again.
  const QWidget* result = rig.dialog->Control(IDC_BATCH_RESULT);
  EXPECT_FALSE(rig.dialog->rect().intersects(result->geometry()));
  rig.dialog->resize(rig.dialog->width() * 2, rig.dialog->height() * 2);
  EXPECT_TRUE(rig.dialog->rect().contains(result->geometry()));
  // Unlike the batch row, this control is itself hidden rather than lying outside the window's
  // edge, so enlarging must not reveal it.
  EXPECT_FALSE(rig.dialog->Control(IDC_HOGCASCADE)->isVisible());
}

// OpenCV's Qt windows: asking after a window once all are closed throws.
bool ImageWindowExists(const std::string& name) {
  try {
    // The property is 0 or 1 for an open window and negative for an unknown name, so 0 still
    // counts as existing.
    return cv::getWindowProperty(name, cv::WND_PROP_AUTOSIZE) >= 0;
  } catch (const cv::Exception&) {
    return false;
  }
}

TEST(MainDialogTest, DebugClicksSetTheSwitchAndCloseAllImageWindows) {
  TempFolder folder;
  DialogRig rig(folder.path().string());
  auto* debug = static_cast<QCheckBox*>(rig.dialog->Control(IDC_DEBUG));

  // Debug is on at start, so the first click leads to 0 and the second back to 1. Each pass opens
  // the probe window anew because the click before closed it.
  for (int expected : {0, 1}) {
    cv::imshow("probe", cv::Mat(8, 8, CV_8UC1, cv::Scalar(0)));
    ASSERT_TRUE(ImageWindowExists("probe"));
    // A check box reacts only over its indicator and label, and mouseClick() aims at the widget's
    // centre by default, which can miss both in a wide box. Four pixels from the left edge hits
    // the indicator.
    QTest::mouseClick(debug, Qt::LeftButton, {}, QPoint(4, debug->height() / 2));
    EXPECT_EQ(g_bDebug, expected);
    EXPECT_EQ(rig.dialog->m_bDebug, expected);
    EXPECT_FALSE(ImageWindowExists("probe")) << "image windows close on every click";
  }
}

TEST(MainDialogTest, TheDebugBoxGatesTheSegmentCountOnTheConsole) {
  TempFolder pictures;
  testing::WritePicture(pictures / "a.bmp", 64, 48);
  DialogRig rig(pictures.path().string());
  const std::string kLine = "Num Line Seg: ";

  // Selecting the row is what runs the picture, so the console now holds the output of a run with
  // Debug on.
  rig.dialog->m_listImage->setCurrentRow(0);  // Debug is on at start
  const std::string debugOn = rig.console;
  rig.console.clear();
  // setChecked() emits no clicked(), so the handler is called directly afterwards to carry the
  // box's state into the switch.
  static_cast<QCheckBox*>(rig.dialog->Control(IDC_DEBUG))->setChecked(false);
  rig.dialog->OnBnClickedDebug();
  ASSERT_EQ(g_bDebug, 0);
  // Row 0 is already current and selecting it again would signal no change, so the run is started
  // directly.
  rig.dialog->RunStillImage(0);

  EXPECT_EQ(rig.console.find(kLine), std::string::npos) << "printed with Debug off";
  ASSERT_NE(debugOn.find(kLine), std::string::npos) << "not printed with Debug on: " << debugOn;
  // The assertion above guarantees at least the 14 characters of kLine. With fewer than 2 the
  // unsigned subtraction would wrap and substr() would throw.
  EXPECT_EQ(debugOn.substr(debugOn.size() - 2), " \n") << debugOn;
}

TEST(MainDialogTest, TheAboutEntryOfTheSystemMenuDoesNothing) {
  TempFolder folder;
  DialogRig rig(folder.path().string());
  rig.dialog->show();
  const int before = rig.dialog->systemMenu().itemCount();

  ASSERT_TRUE(rig.dialog->systemMenu().Choose(0x0010));

  EXPECT_TRUE(rig.dialog->isVisible());
  EXPECT_FALSE(rig.dialog->isMinimized());
  EXPECT_EQ(rig.dialog->systemMenu().itemCount(), before);
  // The contrast to the about entry: a command sent the same way does close the window, so the
  // unchanged state above is not just a menu that ignores everything.
  EXPECT_TRUE(rig.dialog->systemMenu().Choose(kScClose)) << "other commands get their handling";
  EXPECT_FALSE(rig.dialog->isVisible());
}

TEST(MainDialogTest, EnterAndEscapeEndTheDialog) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    TempFolder folder;
    DialogRig rig(folder.path().string());
    rig.dialog->show();
    // Push buttons in a QDialog are auto-default, so Return would normally click the focused one.
    // The inactive batch timer below shows that it ended the dialog instead.
    rig.dialog->Control(IDC_BATCH_TEST)->setFocus();  // even with a button focused
    QTest::keyClick(rig.dialog.get(), static_cast<Qt::Key>(key));
    EXPECT_FALSE(rig.dialog->isVisible()) << "key " << key;
    EXPECT_FALSE(rig.dialog->timers().IsActive(kBatchTimer)) << "the button was not pressed";
  }
}

QImage Filled(const QSize& size, const QColor& colour) {
  // A new QImage has uninitialised pixels, hence the fill. RGB32 reads back as fully opaque, so
  // pixel() compares equal to qRgb() values.
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(MainDialogTest, PaintsTheSourceOneToOneFromTheTopLeftOrBlackWithoutOne) {
  TempFolder pictures;
  cv::Mat picture(20, 30, CV_8UC3, cv::Scalar(10, 20, 30));  // blue 10, green 20, red 30
  picture.at<cv::Vec3b>(0, 0) = cv::Vec3b(255, 0, 0);
  // at() takes row then column, so (19, 29) is the bottom-right pixel, read as pixel(29, 19)
  // below. OpenCV stores blue first, which makes this one red and the top-left one blue.
  picture.at<cv::Vec3b>(19, 29) = cv::Vec3b(0, 0, 255);
  cv::imwrite(pictures / "small.bmp", picture);
  DialogRig rig(pictures.path().string());
  const QSize area(rig.dialog->m_rcPicture.width(), rig.dialog->m_rcPicture.height());

  // Yellow occurs neither in the picture nor in the black surround, so a pixel that was left
  // unpainted shows up.
  QImage canvas = Filled(area, Qt::yellow);
  {
    QPainter painter(&canvas);
    rig.dialog->PaintPictureArea(painter);
  }
  EXPECT_EQ(canvas.pixel(area.width() / 2, area.height() / 2), qRgb(0, 0, 0)) << "no picture";

  rig.dialog->m_listImage->setCurrentRow(0);
  canvas = Filled(area, Qt::yellow);
  {
    QPainter painter(&canvas);
    rig.dialog->PaintPictureArea(painter);
  }
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(canvas.pixel(29, 19), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(10, 10), qRgb(30, 20, 10));
  // The picture covers x 0 to 29 and y 0 to 19, so (30, 10) and (10, 20) are the first pixels
  // beyond its right and bottom edges.
  EXPECT_EQ(canvas.pixel(30, 10), qRgb(0, 0, 0)) << "the rest is black";
  EXPECT_EQ(canvas.pixel(10, 20), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(area.width() - 1, area.height() - 1), qRgb(0, 0, 0));
}

// The area keeps what it showed until painted again (it paints opaquely): a smaller picture after
// a larger one, both with their ground-truth crosses, must leave nothing of the larger one.
TEST(MainDialogTest, ASmallerPictureAfterALargerOneLeavesNothingOfIt) {
  TempFolder pictures;
  testing::WritePicture(pictures / "a.bmp", 320, 240, 1);
  testing::WriteGroundTruthFile(pictures / "a.txt", 100, 80);
  testing::WritePicture(pictures / "b.bmp", 640, 480, 2);
  testing::WriteGroundTruthFile(pictures / "b.txt", 400, 200);  // outside a's 320 x 240
  // c repeats a's picture and ground truth exactly, so any difference between the area after a and
  // after c must be left over from b.
  fs::copy_file(pictures / "a.bmp", pictures / "c.bmp");
  fs::copy_file(pictures / "a.txt", pictures / "c.txt");
  DialogRig rig(pictures.path().string());
  const QSize area(rig.dialog->m_rcPicture.width(), rig.dialog->m_rcPicture.height());
  // The pixel at (400, 200) must lie inside the area; otherwise b's cross would never be drawn and
  // the check for its removal would prove nothing.
  ASSERT_GT(area.width(), 400);
  ASSERT_GT(area.height(), 200);

  // One canvas serves all three rows without being refilled, standing in for a window that keeps
  // its old pixels between paints.
  QImage canvas = Filled(area, Qt::black);  // the area at start
  QImage afterA;
  for (int row : {0, 1, 2}) {
    rig.dialog->m_listImage->setCurrentRow(row);
    QPainter painter(&canvas);
    rig.dialog->PaintPictureArea(painter);
    painter.end();
    if (row == 0) afterA = canvas.copy();
  }

  EXPECT_EQ(canvas.pixel(400, 200), qRgb(0, 0, 0)) << "b's cross is still there";
  EXPECT_TRUE(canvas == afterA) << "the area after c differs from the area after a";
}

TEST(MainDialogTest, FittingToAFrameSizesTheAreaTheWindowAndTheButtonRow) {
  TempFolder folder;
  DialogRig rig(folder.path().string());
  CTrellonDlg& dialog = *rig.dialog;
  dialog.show();

  dialog.FitPictureArea(640, 480);
  EXPECT_EQ(dialog.m_rcPicture.width(), 640);
  EXPECT_EQ(dialog.m_rcPicture.height(), 480);
  EXPECT_EQ(dialog.Control(IDC_PICTURE)->size(), QSize(640, 480));
  EXPECT_EQ(dialog.frameGeometry().width(), 690);
  const QRect avi = dialog.Control(IDC_AVI)->geometry();
  const QRect cam = dialog.Control(IDC_CAM)->geometry();
  EXPECT_EQ(avi.top(), dialog.m_rcPicture.bottom + 10);
  EXPECT_EQ(cam.top(), avi.top());
  // QRect::right() is left + width - 1, so the edges are spelled out as left + width. The same
  // holds for the comparison with m_rcPicture.right, which lies one past the last column.
  EXPECT_EQ(cam.left() - (avi.left() + avi.width()), 3) << "the buttons meet 3 pixels apart";
  EXPECT_EQ(cam.left() + cam.width(), dialog.m_rcPicture.right);
  // Both bottoms name the last row inside, so the two ones cancel: a frame ending at row 500 and a
  // button ending at row 487 give 501 - 487 - 1 = 13 rows between the edges.
  EXPECT_EQ(dialog.frameGeometry().bottom() + 1 - dialog.mapToGlobal(cam.bottomLeft()).y() - 1, 13);

  // The same size again changes nothing, even after the person resized the window.
  dialog.resize(900, 700);
  dialog.FitPictureArea(640, 480);
  EXPECT_EQ(dialog.size(), QSize(900, 700));
}

TEST(MainDialogTest, TheMinimisedIconIsCentredWithTruncatingDivision) {
  struct Case {
    int clientWidth, clientHeight, icon;
    QPoint expected;
  };
  // The expected values fit (client - icon + 1) / 2: 160 gives 129 / 2 = 64 and 100 gives 69 / 2 =
  // 34. The 33 case needs the added one, since 1 / 2 would give 0, and 31 covers a client area
  // smaller than the icon.
  for (const Case& c : {Case{160, 100, 32, QPoint(64, 34)}, Case{33, 33, 32, QPoint(1, 1)},
                        Case{31, 31, 32, QPoint(0, 0)}}) {
    EXPECT_EQ(IconPosition(c.clientWidth, c.clientHeight, c.icon, c.icon), c.expected)
        << c.clientWidth << "x" << c.clientHeight;
  }
}

}  // namespace
}  // namespace trellon
