// Input held back while the program is busy: a click and typed keys during a hold do nothing
// until the last hold ends, then act in the order they came; other events go on meanwhile.
#include "app/platform/input_hold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "app/dialog_test_support.h"

namespace trellon {
namespace {

TEST(InputHoldTest, ClicksAndKeysWaitForTheLastHoldToEndAndThenActInOrder) {
  QWidget window;
  auto* check = new QCheckBox("Debug", &window);
  auto* edit = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(check);
  layout->addWidget(edit);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edit->setFocus();
  int toggles = 0;
  QObject::connect(check, &QCheckBox::toggled, [&](bool) { ++toggles; });

  {
    const InputHold outer;
    {
      const InputHold inner;
      EXPECT_TRUE(InputHold::Active());
      QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
      QTest::keyClicks(edit, "ab");
    }
    QApplication::processEvents();
    EXPECT_FALSE(check->isChecked()) << "the inner hold's end let the click through";
    EXPECT_EQ(edit->text(), "");
    check->setText("still painted");  // not input: goes on as usual
    EXPECT_EQ(check->text(), "still painted");
  }
  EXPECT_FALSE(InputHold::Active());
  EXPECT_FALSE(check->isChecked()) << "delivered by the event loop, not inside the hold's end";
  QApplication::processEvents();

  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(edit->text(), "ab") << "the keys in the order they were typed";
}

}  // namespace
}  // namespace trellon
