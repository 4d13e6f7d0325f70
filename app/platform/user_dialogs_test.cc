// The dialogs behind the seam: the open-file filter in Qt's form, the folder chooser's status line.
#include "app/platform/user_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include "app/dialog_test_support.h"
#include "app/platform/folder_chooser.h"

namespace trellon {
namespace {

TEST(UserDialogsTest, FilterPairsBecomeQtFilters) {
  struct Case {
    const char* pairs;
    const char* qt;
  };
  for (const Case& c : {Case{"MyType Files (*.avi)|*.avi|All Files (*.*)|*.*||",
                             "MyType Files (*.avi);;All Files (*)"},
                        Case{"Videos|*.avi;*.wmv||", "Videos (*.avi *.wmv)"}, Case{"", ""}}) {
    EXPECT_EQ(QtFilterFromPairs(c.pairs), c.qt) << c.pairs;
  }
}

// The "AVI" button's open-file dialog, as the person sees it before touching it.
TEST(UserDialogsTest, TheOpenFileDialogStartsWithTheInitialNameInItsFileNameBox) {
  QString fileName;
  QStringList filters;
  QString suffix;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool owned = true;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    filters = dialog->nameFilters();
    suffix = dialog->defaultSuffix();
    mode = dialog->fileMode();
    owned = dialog->parentWidget() != nullptr;
    dialog->reject();
  });

  QtUserDialogs dialogs;
  EXPECT_EQ(dialogs.OpenFile("MyType Files (*.avi)|*.avi|All Files (*.*)|*.*||", "avi", "*.avi"),
            std::nullopt);

  EXPECT_EQ(fileName, "*.avi");
  EXPECT_EQ(filters, QStringList({"MyType Files (*.avi)", "All Files (*)"}));
  EXPECT_EQ(suffix, "avi");
  EXPECT_EQ(mode, QFileDialog::ExistingFile) << "the file must exist";
  EXPECT_FALSE(owned) << "no owner window";
}

TEST(UserDialogsTest, FolderChooserShowsTheSelectedFoldersPathOnItsStatusLine) {
  testing::TempFolder folder;
  FolderChooser chooser(nullptr, QString::fromUtf8("폴더를 선택하세요."));
  EXPECT_EQ(chooser.windowTitle(), QString::fromUtf8("폴더를 선택하세요."));
  EXPECT_TRUE(chooser.selectedPath().isEmpty()) << "nothing preselected";

  auto* tree = chooser.findChild<QTreeView*>();
  auto* model = static_cast<QFileSystemModel*>(tree->model());
  const QString path = QString::fromStdString(folder.path().string());
  tree->setCurrentIndex(model->index(path));

  EXPECT_EQ(chooser.selectedPath(), path);
  bool shown = false;
  for (const QLabel* label : chooser.findChildren<QLabel*>()) shown |= label->text() == path;
  EXPECT_TRUE(shown) << "status line shows " << path.toStdString();
}

}  // namespace
}  // namespace trellon
