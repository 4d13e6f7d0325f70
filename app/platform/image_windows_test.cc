// The image library's windows beside a dialog, on the offscreen screen: each sized to its picture,
// placed clear of the dialog and of the others in the order they appear, and kept where it was
// moved, also when it is closed and shown again or made anew; its zooms show at once.
#include "app/platform/image_windows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QImage>
#include <QTest>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>

#include "app/dialog_test_support.h"

namespace trellon {
namespace {

// A dialog in the work area's top-left quarter, the image windows beside it.
class ImageWindowsTest : public ::testing::Test {
 protected:
  ImageWindowsTest() : work(WorkAreaOf(dialog)) {
    dialog.setGeometry(work.x(), work.y(), work.width() / 4, work.height() / 4);
    dialog.show();
    windows.SetDialog(&dialog);
  }
  ~ImageWindowsTest() override {
    cv::destroyAllWindows();
    QApplication::processEvents();
  }

  QDialog dialog;
  const QRect work;
  ImageWindows windows;
};

void Show(ImageWindows& windows, const std::string& name, int width, int height) {
  cv::imshow(name, cv::Mat(height, width, CV_8UC3, cv::Scalar(40, 80, 120)));
  windows.Arrange(name);
  QApplication::processEvents();
}

TEST_F(ImageWindowsTest, SizedToThePicturePlacedBesideTheDialogAndKeptWhereMoved) {
  Show(windows, "first", 160, 120);
  Show(windows, "second", 160, 120);
  QWidget* first = FindImageWindow("first");
  QWidget* second = FindImageWindow("second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FindImageWindow("third"), nullptr);
  EXPECT_EQ(first->width(), 160) << "not as wide as the toolbar";
  EXPECT_EQ(first->frameGeometry().topLeft(), QPoint(dialog.frameGeometry().right() + 1, work.y()));
  for (const QWidget* window : {first, second}) {
    EXPECT_FALSE(window->frameGeometry().intersects(dialog.frameGeometry()));
    EXPECT_TRUE(work.contains(window->frameGeometry()));
  }
  EXPECT_FALSE(first->frameGeometry().intersects(second->frameGeometry()));

  Show(windows, "first", 320, 240);
  EXPECT_EQ(first->width(), 320) << "follows its picture";
  Show(windows, "tiny", 1, 1);
  QWidget* tiny = FindImageWindow("tiny");
  ASSERT_NE(tiny, nullptr);
  EXPECT_GT(tiny->width(), 20) << "room for the toolbar's extension button";
  EXPECT_LT(tiny->width(), 160);

  const QPoint moved = work.bottomRight() - QPoint(400, 400);
  first->move(moved);
  first->close();
  Show(windows, "first", 320, 240);
  EXPECT_TRUE(first->isVisible()) << "shown again";
  EXPECT_EQ(first->pos(), moved) << "where it was moved";

  const QPoint secondAt = second->pos();
  cv::destroyAllWindows();
  QApplication::processEvents();
  Show(windows, "second", 160, 120);
  Show(windows, "first", 320, 240);
  ASSERT_NE(FindImageWindow("first"), nullptr);
  EXPECT_EQ(FindImageWindow("first")->pos(), moved) << "made anew where it was";
  EXPECT_EQ(FindImageWindow("second")->pos(), secondAt);
}

// A window placed for small pictures, moved near the screen's corner, then showing a larger one
// that no longer fits there: it comes back onto the work area, clear of the dialog and of the
// window beside it. One that still fits where it is stays there.
TEST_F(ImageWindowsTest, AWindowThatGrowsPastTheEdgeComesBackOntoTheWorkArea) {
  Show(windows, "other", 160, 120);
  Show(windows, "grows", 160, 120);
  QWidget* grows = FindImageWindow("grows");
  ASSERT_NE(grows, nullptr);

  const QPoint nearCorner = work.bottomRight() - QPoint(300, 300);
  grows->move(nearCorner);
  QApplication::processEvents();
  Show(windows, "grows", 200, 150);
  EXPECT_EQ(grows->pos(), nearCorner) << "it still fits where it was moved";

  Show(windows, "grows", work.width() / 2, work.height() / 2);
  const QRect frame = grows->frameGeometry();
  EXPECT_TRUE(work.contains(frame)) << "at " << frame.x() << "," << frame.y();
  EXPECT_FALSE(frame.intersects(dialog.frameGeometry()));
  EXPECT_FALSE(frame.intersects(FindImageWindow("other")->frameGeometry()));

  // Grown after it was arranged, as when the library sizes it to its picture late.
  Show(windows, "grows", 200, 150);
  grows->move(nearCorner);
  QApplication::processEvents();
  cv::imshow("grows", cv::Mat(work.height() / 2, work.width() / 2, CV_8UC3, cv::Scalar::all(90)));
  QApplication::processEvents();
  const QRect late = grows->frameGeometry();
  EXPECT_TRUE(work.contains(late)) << "at " << late.x() << "," << late.y();
  EXPECT_FALSE(late.intersects(dialog.frameGeometry()));
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void Settle() {
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QTest::qWait(5);
  }
}

// A zoom by shortcut or toolbar repaints the picture at once, not when the mouse next moves over
// it; Ctrl+P is "Zoom x1", as the toolbar says, and opens no other window.
TEST_F(ImageWindowsTest, ZoomsShowAtOnceAndCtrlPZoomsToOne) {
  cv::Mat picture(120, 160, CV_8UC3);
  cv::randu(picture, 0, 255);
  cv::imshow("zoomed", picture);
  windows.Arrange("zoomed");
  QWidget* window = FindImageWindow("zoomed");
  ASSERT_NE(window, nullptr);
  QGraphicsView* view = window->findChild<QGraphicsView*>();
  QApplication::setActiveWindow(window);
  Settle();
  const QImage atOne = view->viewport()->grab().toImage();
  QAction* zoomOne = nullptr;
  for (QAction* action : window->findChildren<QAction*>()) {
    if (action->text().startsWith("Zoom x1")) zoomOne = action;
  }
  ASSERT_NE(zoomOne, nullptr);
  const auto topLevels = [] {
    int visible = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) visible += widget->isVisible();
    return visible;
  };
  const int windowsBefore = topLevels();

  const struct {
    const char* name;
    std::function<void()> act;
    bool atOneAfter;
  } kSteps[] = {
      {"Ctrl++", [&] { QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier); }, false},
      {"Ctrl++ again", [&] { QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier); }, false},
      {"Ctrl+P", [&] { QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier); }, true},
      {"Ctrl++ once more", [&] { QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier); },
       false},
      {"the toolbar's Zoom x1", [&] { zoomOne->trigger(); }, true},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.name);
    PaintCounter counter(view->viewport());
    step.act();
    Settle();
    EXPECT_GT(counter.paints, 0) << "the picture is not repainted";
    EXPECT_EQ(view->viewport()->grab().toImage() == atOne, step.atOneAfter);
    EXPECT_EQ(topLevels(), windowsBefore) << "another window opened";
  }
}

}  // namespace
}  // namespace trellon
